// The ticker with the real event queue delivering to the in-process stand-in service, in
// virtual time: heartbeats reach the service, and a lost connection backs delivery off.

#include "lifecycle/ticker.h"

#include "session/service_app.h"
#include "support/recording_steps.h"

#include <ctime>

namespace gx::testing {
namespace {

class TickerWithService : public ServiceAppTest {
protected:
    void SetUp() override
    {
        ServiceAppTest::SetUp();
        // The service judges events by its own clock, which is real.
        test->clock.set_unix(std::time(nullptr));
        sign_in_member();
        app().tasks.wait_idle();
        ticker = std::make_unique<lifecycle::Ticker>(app(), real_delivery(fake));
        service->clear_usage_events();
        auto db = app().state.db().lock();
        ASSERT_TRUE(db->run("insert into active_fonts (font_id, activated_at) values ('f1', 1)"));
    }

    /// Plays rounds up to and including round `last`.
    void play_to(std::uint64_t last)
    {
        while (ticker->round() < last) {
            test->clock.advance(lifecycle::round_pause);
            ticker->run_round(never);
        }
    }

    std::size_t heartbeats_received() const
    {
        std::size_t count = 0;
        for (const auto& event : service->usage_events())
            count += event.action == "heartbeat" ? 1 : 0;
        return count;
    }

    /// The real delivery; everything else scripted.
    static session::BootstrapSteps real_delivery(RecordingSteps& fake)
    {
        auto steps = fake.steps();
        steps.flush_queue = session::BootstrapSteps{}.flush_queue;
        return steps;
    }

    RecordingSteps fake;
    /// Made once the App exists.
    std::unique_ptr<lifecycle::Ticker> ticker;
};

TEST_F(TickerWithService, HeartbeatsReachTheServiceAndWaitOutALostConnection)
{
    play_to(1);
    auto events = service->usage_events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].email, member_email);
    EXPECT_EQ(events[0].body["font_ids"], nlohmann::json::array({"f1"}));

    // The next heartbeat is due in round 61, while the service cannot be reached.
    ASSERT_TRUE(service->set_offline(true));
    play_to(61);
    ASSERT_TRUE(service->set_offline(false));
    service->clear_requests();

    play_to(70);
    EXPECT_EQ(heartbeats_received(), 1u);
    EXPECT_EQ(sub_font_requests(), 0u) << "no delivery during the back-off";
    play_to(71);
    EXPECT_EQ(heartbeats_received(), 2u);
}

} // namespace
} // namespace gx::testing
