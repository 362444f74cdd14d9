// The boot's decision against the in-process stand-in service: each test prepares what
// a previous run left (database, saved sign-in, service state) and starts again.

#include "lifecycle/boot.h"

#include "lifecycle/saved_sign_in.h"
#include "queue/event_queue.h"
#include "session/freshness.h"
#include "session/service_app.h"
#include "session/sign_out.h"
#include "state/snapshot_updates.h"
#include "support/recording_steps.h"

#include <gmock/gmock.h>

#include <ctime>
#include <future>

namespace gx::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using namespace std::chrono_literals;

// The usual course of a test is to sign in, call `restart()`, change what the last run left, and
// boot. The database and the credential store outlive the restart, while the session, page data
// and clock offset do not, so the boot has to work from what was saved.
class BootTest : public ServiceAppTest {
protected:
    void SetUp() override
    {
        ServiceAppTest::SetUp();
        // Queued events are judged by their age on the service's clock, which is real.
        test->clock.set_unix(std::time(nullptr));
    }

    /// A new process on the same data: the session in memory and the page are gone.
    void restart()
    {
        // Work still running from the last run could write into the state after it has been
        // cleared, so it must end first.
        app().tasks.wait_idle();
        app().state.auth().set(std::nullopt);
        app().state.handle().with([](state::HandleData& data) { data = {}; });
        // With the offset back at zero, any other value after the boot must have been read from
        // the database.
        app().state.process().clock_offset = 0;
        service->clear_requests();
    }

    /// The member signed in at the last run and the program was closed.
    void signed_in_last_time()
    {
        sign_in_member();
        restart();
    }

    void boot() { lifecycle::decide_first_screen(app(), fake.steps(), never); }
    /// The same, with the real delivery of the queue.
    void boot_delivering()
    {
        auto steps = fake.steps();
        // Only this step is replaced by the default one; the others stay recorded.
        steps.flush_queue = session::BootstrapSteps{}.flush_queue;
        lifecycle::decide_first_screen(app(), steps, never);
    }

    state::StateSnapshot shown() { return app().state.handle().snapshot(); }
    // A row in this table is what makes the boot treat a font as switched on. The lock is released
    // on return, so this must be finished before the boot runs.
    void add_font_on(const std::string& font_id)
    {
        auto db = app().state.db().lock();
        ASSERT_TRUE(db->run("insert into active_fonts (font_id, activated_at) values (?1, ?2)",
                            {std::string_view(font_id), std::int64_t{1}}));
    }
    struct QueuedEvent {
        std::string user_id;
        nlohmann::json body;
        std::int64_t at_unix;
        std::int64_t offset;
    };
    std::vector<QueuedEvent> queued()
    {
        std::vector<QueuedEvent> events;
        auto db = app().state.db().lock();
        auto rows = db->query("select user_id, body, at_unix, offset from queue order by id");
        // The end of the rows and a failed step both end the loop.
        while (rows && rows->step().value_or(false))
            events.push_back({rows->column_text(0), nlohmann::json::parse(rows->column_text(1)),
                              rows->column_int64(2), rows->column_int64(3)});
        return events;
    }

    RecordingSteps fake;
};

TEST_F(BootTest, FirstStartShowsTheSignInScreenWithoutANotice)
{
    boot();

    auto snapshot = shown();
    EXPECT_EQ(snapshot.screen, state::Screen::Login);
    EXPECT_EQ(snapshot.notice, std::nullopt);
    EXPECT_THAT(service->requests(), IsEmpty());
    EXPECT_THAT(fake.calls(), IsEmpty());
}

TEST_F(BootTest, ASavedSignInLeadsToTheLibraryThroughTheSignInBootstrap)
{
    signed_in_last_time();
    // Renewing a session replaces the saved token, so the old one is noted before the boot to
    // compare with.
    const auto saved_before = test->credentials.token();

    boot();

    EXPECT_EQ(refresh_requests(), 1u);
    ASSERT_TRUE(held_session());
    EXPECT_EQ(held_session()->email, member_email);
    EXPECT_NE(test->credentials.token(), saved_before) << "the rotated token is saved";
    // "library" with its rows loading, then whatever the bootstrap makes of it.
    bool loading_library_shown = false;
    // The loading state is soon followed by others, so the final snapshot cannot show it; the
    // pushed ones are searched instead.
    for (const auto& push : test->shell.pushes()) {
        auto snapshot = nlohmann::json::parse(push);
        if (snapshot["screen"] == "library" && snapshot["library_loading"] == true &&
            snapshot["email"] == member_email)
            loading_library_shown = true;
    }
    EXPECT_TRUE(loading_library_shown);
}

TEST_F(BootTest, ASignOutWhileTheSavedSignInIsRenewedWinsOverIt)
{
    signed_in_last_time();
    // The delay keeps the renewal open long enough for the sign-out to happen in between.
    fault(devservice::route::refresh_grant, devservice::delayed_answer(1500ms));
    auto booting = std::async(std::launch::async, [&] { boot(); });
    // Waits until the renewal has reached the service. A sign-out before that point would not test
    // the race. Should this fail, the future's destructor still waits for the boot to end.
    ASSERT_TRUE(service->wait_for_requests(1, 10s));

    ASSERT_TRUE(session::sign_out(app(), never));
    booting.get();
    // The boot and all background work must be over before the checks, or a late sign-in could
    // slip in after them.
    app().tasks.wait_idle();

    EXPECT_FALSE(held_session()) << "the late answer signs nobody in";
    // Nothing could be delivered without a session: the next start finishes the sign-out.
    EXPECT_TRUE(!test->credentials.token() || kv(db::keys::signed_out)) << "the next start would sign in again";
    EXPECT_EQ(shown().screen, state::Screen::Login);
    EXPECT_THAT(fake.calls(), IsEmpty());
}

// A refused token can never work again, so it is deleted, and the member is told that the session
// has expired.
TEST_F(BootTest, ASavedSignInTheServiceRefusesIsForgotten)
{
    signed_in_last_time();
    service->revoke_sessions(member_email);

    boot();

    EXPECT_FALSE(test->credentials.token());
    EXPECT_FALSE(held_session());
    EXPECT_EQ(shown().screen, state::Screen::Login);
    EXPECT_EQ(shown().notice, session::session_expired_notice);
}

// A failure with status 500 says nothing about the token. It is kept, so a later start can try it
// again without asking the member to sign in.
TEST_F(BootTest, OtherRefusalsKeepTheSavedSignIn)
{
    signed_in_last_time();
    const auto saved = test->credentials.token();
    fault(devservice::route::refresh_grant, scripted(500, R"({"error":"boom"})"));

    boot();

    EXPECT_EQ(test->credentials.token(), saved);
    EXPECT_EQ(shown().screen, state::Screen::Login);
    EXPECT_TRUE(shown().notice.has_value());
}

TEST_F(BootTest, AnUnreadableCredentialStoreIsNamedOnTheSignInScreen)
{
    test->credentials.set_failure("the keyring is locked");

    boot();

    EXPECT_EQ(shown().screen, state::Screen::Login);
    EXPECT_EQ(shown().notice, commands::keyring_error("the keyring is locked").message);
}

TEST_F(BootTest, OfflineWithFontsOnOpensTheLibraryFromTheLocalCopies)
{
    signed_in_last_time();
    // This row decides between the two offline outcomes: with a font on, the library opens;
    // without one, the sign-in screen explains, as the next test shows.
    add_font_on("f1");
    ASSERT_TRUE(service->set_offline(true));

    boot();

    // The cached library comes before the restore, and no step that needs the service is started.
    EXPECT_THAT(fake.calls(), ElementsAre("load_cached_library", "restore"));
    auto snapshot = shown();
    EXPECT_EQ(snapshot.screen, state::Screen::Library);
    EXPECT_EQ(snapshot.notice, state::updates::offline_notice);
    // The address is shown although no session is held, so it comes from what was kept locally.
    EXPECT_EQ(snapshot.email, member_email);
    EXPECT_FALSE(snapshot.library_loading);
    EXPECT_FALSE(held_session()) << "no session until the service answers";
    EXPECT_TRUE(test->credentials.token());
}

TEST_F(BootTest, OfflineWithoutFontsExplainsOnTheSignInScreen)
{
    signed_in_last_time();
    ASSERT_TRUE(service->set_offline(true));

    boot();

    EXPECT_THAT(fake.calls(), IsEmpty());
    EXPECT_EQ(shown().screen, state::Screen::Login);
    EXPECT_EQ(shown().notice, lifecycle::offline_sign_in_notice);
    // Being offline is no refusal, so the saved sign-in stays for the time when the service can be
    // reached again.
    EXPECT_TRUE(test->credentials.token());
}

struct PreviousRunCase {
    const char* name;
    bool font_on;
    // Seconds between the last stored tick and now; empty when the run never stored a tick.
    std::optional<std::int64_t> last_tick_ago;
};

// GoogleTest finds this overload by the argument's type and prints the case name instead of the
// raw bytes of the struct.
void PrintTo(const PreviousRunCase& c, std::ostream* out)
{
    *out << c.name;
}

class BootPreviousRun : public BootTest, public ::testing::WithParamInterface<PreviousRunCase> {};

TEST_P(BootPreviousRun, ClosesTheUsageSessionOfARunThatDidNotShutDown)
{
    const auto& c = GetParam();
    const std::int64_t now = test->clock.now_unix();
    // Nobody is signed in at this boot, so the closing event can only be filed under the member id
    // stored by the earlier run.
    set_kv(db::keys::user_id, "previous-member");
    set_kv(db::keys::clock_offset, "-5");
    if (c.last_tick_ago)
        set_kv(db::keys::last_tick, std::to_string(now - *c.last_tick_ago));
    if (c.font_on)
        add_font_on("f1");

    boot();

    // The stored offset is taken over in every case, also when there is no usage session to close.
    EXPECT_EQ(app().state.process().clock_offset.load(), -5);
    auto events = queued();
    if (!c.font_on) {
        EXPECT_THAT(events, IsEmpty());
        return;
    }
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].user_id, "previous-member");
    EXPECT_EQ(events[0].body, nlohmann::json::parse(R"({"action":"session_end","reason":"quit"})"));
    // The event is dated at the last sign of life, not at the restart: with a tick 4000 seconds
    // ago it is `now - 4000`, without a tick it is `now`.
    EXPECT_EQ(events[0].at_unix, now - c.last_tick_ago.value_or(0));
    EXPECT_EQ(events[0].offset, -5);
}

INSTANTIATE_TEST_SUITE_P(Starts, BootPreviousRun,
                         ::testing::Values(PreviousRunCase{"DatedAtTheLastTick", true, 4000},
                                           PreviousRunCase{"DatedNowWithoutALastTick", true, std::nullopt},
                                           PreviousRunCase{"NothingWithoutFontsOn", false, 4000}),
                         [](const auto& test_case) { return std::string(test_case.param.name); });

// A pending sign-out is a mark in the database next to a token that is still saved. The boot
// renews the session only to deliver the queue and end it at the service, and the member sees the
// plain sign-in screen whatever the outcome.
class BootPendingSignOut : public BootTest {
protected:
    /// The member signed out last time while a heartbeat could not be delivered.
    void sign_out_left_pending()
    {
        sign_in_member();
        // The event is queued while the session is held, because the restart below removes the
        // session from memory.
        queue::enqueue_event(app(), "heartbeat", {{"action", "heartbeat"}, {"font_ids", {"f1"}}});
        set_kv(db::keys::signed_out, "1");
        restart();
        // The sign-in screen of the last run showed no e-mail; the page starts empty.
    }
    void expect_signed_out_screen()
    {
        EXPECT_FALSE(held_session());
        EXPECT_EQ(shown().screen, state::Screen::Login);
        EXPECT_EQ(shown().notice, std::nullopt);
        EXPECT_EQ(shown().email, std::nullopt);
    }
};

// Delivery needs a live session, so the queue has to go out before the session is ended. Only then
// are the token and the mark removed.
TEST_F(BootPendingSignOut, DeliversTheQueueThenEndsTheSessionAtTheService)
{
    sign_out_left_pending();

    boot_delivering();

    auto events = service->usage_events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].email, member_email);
    EXPECT_EQ(events[0].action, "heartbeat");
    EXPECT_EQ(service->live_sessions(member_email), 0u);
    EXPECT_FALSE(test->credentials.token());
    EXPECT_FALSE(kv(db::keys::signed_out));
    expect_signed_out_screen();
}

TEST_F(BootPendingSignOut, AnUnfinishedDeliveryKeepsItForTheNextStart)
{
    sign_out_left_pending();
    fault("sub-font:heartbeat", scripted(500, R"({"error":"internal"})"));

    boot_delivering();

    EXPECT_THAT(service->usage_events(), IsEmpty());
    // The session, the token and the mark all stay. If one of them were gone, the next start could
    // not deliver the event and complete the sign-out.
    EXPECT_EQ(service->live_sessions(member_email), 1u);
    EXPECT_TRUE(test->credentials.token());
    EXPECT_EQ(kv(db::keys::signed_out), "1");
    expect_signed_out_screen();
}

TEST_F(BootPendingSignOut, WithoutAConnectionEverythingStays)
{
    sign_out_left_pending();
    const auto saved = test->credentials.token();
    ASSERT_TRUE(service->set_offline(true));

    boot_delivering();

    EXPECT_EQ(test->credentials.token(), saved);
    EXPECT_EQ(kv(db::keys::signed_out), "1");
    expect_signed_out_screen();
}

// Without a valid token the sign-out cannot be carried further, so the token and the mark both go.
// Unlike an ordinary boot with a refused token, this one shows no notice, since the member wanted
// to leave anyway.
TEST_F(BootPendingSignOut, ARefusedSavedSignInEndsIt)
{
    sign_out_left_pending();
    service->revoke_sessions(member_email);

    boot_delivering();

    EXPECT_FALSE(test->credentials.token());
    EXPECT_FALSE(kv(db::keys::signed_out));
    expect_signed_out_screen();
}

// A mark without a saved token leaves nothing to renew or to end, so it is removed without any
// request.
TEST_F(BootPendingSignOut, NothingSavedOnlyForgetsIt)
{
    set_kv(db::keys::signed_out, "1");

    boot_delivering();

    EXPECT_THAT(service->requests(), IsEmpty());
    EXPECT_FALSE(kv(db::keys::signed_out));
    expect_signed_out_screen();
}

} // namespace
} // namespace gx::testing
