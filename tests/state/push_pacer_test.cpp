#include "runtime/manual_clock.h"
#include "state/push_pacer.h"
#include "state/snapshot_updates.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace gx::state {
namespace {

using namespace std::chrono_literals;
using runtime::Millis;

/// Waits in real time (generously, the machine may be loaded) until `done` holds.
template<typename Condition>
bool soon(Condition done)
{
    for (int i = 0; i < 2000 && !done(); ++i)
        std::this_thread::sleep_for(5ms);
    return done();
}

constexpr Millis frame{16};

class PushPacing : public ::testing::Test {
protected:
    /// After a push the pacer waits out its frame on the clock, where virtual time stands
    /// still until the test moves it.
    void wait_for_quiet_spell() { ASSERT_TRUE(clock.wait_for_sleepers(1)); }

    runtime::ManualClock clock;
    std::atomic<int> sends{0};
};

TEST_F(PushPacing, ABurstGoesOutAtOnceThenAsOnePushAtTheEndOfTheFrame)
{
    PushPacer pacer(clock, frame, [this] { ++sends; });
    pacer.request();
    ASSERT_TRUE(soon([&] { return sends == 1; })) << "the first push waited";
    wait_for_quiet_spell();
    for (int i = 0; i < 50; ++i)
        pacer.request();
    clock.advance(frame - 1ms);
    EXPECT_EQ(sends, 1);
    clock.advance(1ms);
    ASSERT_TRUE(soon([&] { return sends == 2; }));
    wait_for_quiet_spell();
    clock.advance(frame);
    // After the quiet spell a push goes out at once again, and it is the only one.
    pacer.request();
    ASSERT_TRUE(soon([&] { return sends >= 3; }));
    wait_for_quiet_spell();
    EXPECT_EQ(sends, 3) << "a push nobody asked for";
}

TEST_F(PushPacing, FlushSendsTheOwedPushNowAndOnlyOnce)
{
    PushPacer pacer(clock, frame, [this] { ++sends; });
    pacer.flush();
    EXPECT_EQ(sends, 0);
    pacer.request();
    ASSERT_TRUE(soon([&] { return sends == 1; }));
    wait_for_quiet_spell();
    pacer.request();
    pacer.flush();
    EXPECT_EQ(sends, 2);
    clock.advance(frame);
    pacer.request();
    ASSERT_TRUE(soon([&] { return sends >= 3; }));
    wait_for_quiet_spell();
    EXPECT_EQ(sends, 3) << "the flushed push went out twice";
}

TEST_F(PushPacing, APushOwedWhenThePacerStopsIsStillSent)
{
    {
        PushPacer pacer(clock, frame, [this] { ++sends; });
        pacer.request();
        ASSERT_TRUE(soon([&] { return sends == 1; }));
        wait_for_quiet_spell();
        pacer.request();
    }
    EXPECT_EQ(sends, 2);
}

/// The pacer behind the state: progress steps in one frame reach the page as the last one.
TEST_F(PushPacing, ProgressStepsWithinAFrameArriveAsTheLastStateWithTheSameRows)
{
    std::mutex mutex;
    std::vector<nlohmann::json> pushes;
    {
        AppHandleState handle;
        handle.set_emitter([&](const std::string& json) {
            std::scoped_lock lock(mutex);
            pushes.push_back(nlohmann::json::parse(json));
        });
        handle.pace_pushes(clock, frame);
        FontEntry row;
        row.id = row.name = "a";
        row.name_th = "ก \"quoted\" \"fonts\":[]";
        updates::set_rows(handle, {row});
        ASSERT_TRUE(soon([&] { std::scoped_lock lock(mutex); return pushes.size() == 1; }));
        wait_for_quiet_spell();
        for (std::uint64_t done = 0; done <= 10; ++done)
            updates::fetch_progress(handle, "a", done, 10);
        clock.advance(frame);
        ASSERT_TRUE(soon([&] { std::scoped_lock lock(mutex); return pushes.size() == 2; }));
        wait_for_quiet_spell();
        updates::fetch_ended(handle);
        updates::favourite_mark(handle, "a", true);
    } // the state goes away with a push owed: it is sent
    std::scoped_lock lock(mutex);
    ASSERT_EQ(pushes.size(), 3u);
    EXPECT_EQ(pushes[1]["busy_font"]["done"], 10);
    EXPECT_EQ(pushes[1]["fonts"], pushes[0]["fonts"]);
    EXPECT_EQ(pushes[1]["fonts"][0]["name_th"], "ก \"quoted\" \"fonts\":[]");
    EXPECT_TRUE(pushes[2]["busy_font"].is_null());
    EXPECT_TRUE(pushes[2]["fonts"][0]["is_favourite"]);
}

} // namespace
} // namespace gx::state
