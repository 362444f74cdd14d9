// The status check and the focus check on a real database in virtual time, with the
// version request and the work it leads to scripted.

#include "lifecycle/focus_check.h"
#include "lifecycle/status_check.h"

#include "fonts/moment.h"
#include "queue/queue_fixture.h"
#include "session/bootstrap.h"
#include "state/snapshot_updates.h"
#include "support/recording_steps.h"

#include <gmock/gmock.h>

namespace gx::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A check asks for the status first, and the answer together with the current screen decides what
// follows. `check()` runs it directly, while `focus()` goes through the conditions for a window
// focus, such as the spacing. The recorded steps show the path taken, and time moves only when a
// test moves it.
class StatusCheckTest : public QueueTest {
protected:
    void check() { lifecycle::status_check(app(), fake.steps(), never); }
    void focus() { lifecycle::focus_check(app(), fake.steps(), never); }

    state::AppHandleState& handle() { return app().state.handle(); }
    bool confirmed()
    {
        return handle().with([](const state::HandleData& data) { return data.service_confirmed; });
    }
    // Reads the offset from the database, not the one in memory; an empty result means that it has
    // not been stored yet.
    std::optional<std::int64_t> stored_offset()
    {
        auto db = app().state.db().lock();
        return db::kv_get_i64(*db, db::keys::clock_offset);
    }
    std::int64_t last_check() { return app().state.process().last_status_check.load(); }

    /// The library opened at start without the service.
    void show_offline_library()
    {
        state::updates::offline_library_at_start(handle(), "member@glyphix.test");
    }

    RecordingSteps fake;
    runtime::CancelToken never;
};

TEST_F(StatusCheckTest, AnOfflineLibraryIsReconnectedOnceTheServiceAnswers)
{
    sign_in("member");
    show_offline_library();
    // Sets the offset in memory only. It is written to the database once the service has answered,
    // which is checked below.
    set_offset(-7);

    check();

    EXPECT_THAT(fake.calls(), ElementsAre("request_status", "restore_with_held_back", "refresh_library"));
    EXPECT_TRUE(confirmed());
    EXPECT_EQ(handle().snapshot().notice, std::nullopt);
    EXPECT_EQ(handle().screen(), state::Screen::Library);
    EXPECT_EQ(stored_offset(), -7);
    EXPECT_EQ(last_check(), start_time);

    // Once confirmed, a check only asks.
    fake.clear();
    // The library is confirmed by now, so neither the restore nor the refresh is repeated.
    check();
    EXPECT_THAT(fake.calls(), ElementsAre("request_status"));
}

TEST_F(StatusCheckTest, AFailedRequestChangesNothingButTheCheckTime)
{
    show_offline_library();
    set_offset(-7);
    fake.status_answer = std::unexpected(api::ServiceError::offline());

    check();

    EXPECT_THAT(fake.calls(), ElementsAre("request_status"));
    EXPECT_FALSE(confirmed());
    EXPECT_EQ(handle().snapshot().notice, state::updates::offline_notice);
    // The offset of -7 is still only in memory, because a failed request confirms nothing.
    EXPECT_EQ(stored_offset(), std::nullopt);
    EXPECT_EQ(last_check(), start_time);
}

TEST_F(StatusCheckTest, FromTheSignInScreenTheSignInBootstrapTakesOver)
{
    // The start found no connection and no font on; the saved sign-in now works.
    state::updates::show_sign_in_with_error(handle(), "offline");
    sign_in("member");

    check();

    // "request_status" appears twice: the first is the check itself, the second belongs to the
    // bootstrap that it hands over to.
    EXPECT_THAT(fake.calls(), ElementsAre("request_status", "load_cached_library", "request_status",
                                          "restore_with_held_back", "flush_queue", "refresh_library"));
    EXPECT_EQ(handle().screen(), state::Screen::Library);
    EXPECT_EQ(handle().snapshot().notice, std::nullopt);
    auto db = app().state.db().lock();
    EXPECT_EQ(db::kv_get(*db, db::keys::user_id), "member");
}

TEST_F(StatusCheckTest, AnOutdatedVersionRepeatsTheTransitionOnEveryLaterFocus)
{
    sign_in("member");
    state::updates::confirmed_library(handle());
    fake.outdated = true;
    // The recorded step does nothing by itself, so this hook switches the screen as part of the
    // transition.
    fake.hook = [&](std::string_view step) {
        if (step == "outdated_transition")
            state::updates::show_outdated(handle());
    };

    focus();
    // Exactly the least spacing, so the second focus is allowed to check again.
    clock().advance(std::chrono::seconds(60));
    focus();

    EXPECT_THAT(fake.calls(), ElementsAre("request_status", "outdated_transition", "request_status",
                                          "outdated_transition"));
    EXPECT_EQ(handle().screen(), state::Screen::Outdated);
}

TEST_F(StatusCheckTest, FocusChecksAreAtLeastSixtySecondsApart)
{
    sign_in("member");
    state::updates::confirmed_library(handle());

    std::vector<int> checked_at;
    // The spacing runs from the last check made, not from the last focus. After the check at 0, 30
    // and 59 are too early and 60 passes; 61 and 119 are then 1 and 59 seconds after it, and 120
    // passes again.
    for (int second : {0, 30, 59, 60, 61, 119, 120, 300}) {
        clock().set_unix(start_time + second);
        const std::size_t before = fake.count("request_status");
        focus();
        if (fake.count("request_status") > before)
            checked_at.push_back(second);
    }
    EXPECT_THAT(checked_at, ElementsAre(0, 60, 120, 300));
}

// The time is recorded even though the request was refused. Otherwise every focus during an outage
// would send another request.
TEST_F(StatusCheckTest, AFailedFocusCheckStillCountsForTheSpacing)
{
    state::updates::show_sign_in_plain(handle());
    fake.status_answer = std::unexpected(api::ServiceError::unauthorized());

    focus();
    clock().advance(std::chrono::seconds(59));
    focus();

    EXPECT_EQ(fake.count("request_status"), 1u);
}

// The check time stays at 0, so the first focus after the sign-out has finished is not held back
// by the spacing.
TEST_F(StatusCheckTest, WhileASignOutIsPendingFocusNeverRecordsACheck)
{
    set_key(db::keys::signed_out, "1");
    state::updates::show_sign_in_plain(handle());

    for (int i = 0; i < 3; ++i) {
        focus();
        clock().advance(std::chrono::seconds(1));
    }

    EXPECT_THAT(fake.calls(), IsEmpty());
    EXPECT_EQ(last_check(), 0);
}

// While the boot is still deciding, the screen is `Loading`. A check at that point could start the
// same work a second time.
TEST_F(StatusCheckTest, NoFocusCheckBeforeTheBootDecidedTheFirstScreen)
{
    ASSERT_EQ(handle().screen(), state::Screen::Loading);

    focus();

    EXPECT_THAT(fake.calls(), IsEmpty());
    EXPECT_EQ(last_check(), 0);
}

TEST_F(StatusCheckTest, AnAnswerArrivingAfterASignOutSignsNobodyBackIn)
{
    sign_in("member");
    show_offline_library();
    // The member signs out while the status request is under way.
    fake.hook = [&](std::string_view call) {
        // Acts on the status request alone, and not again once the sign-in screen is shown.
        if (call != "request_status" || handle().screen() == state::Screen::Login)
            return;
        fonts::end_moment(app());
        app().state.auth().set(std::nullopt);
        state::updates::show_sign_in(handle(), std::nullopt);
    };

    check();

    // The answer is good, but the session is gone when it arrives. The check has to look at the
    // state again after the request, or it would restore fonts for a member who has left.
    EXPECT_THAT(fake.calls(), ElementsAre("request_status"));
    EXPECT_EQ(handle().screen(), state::Screen::Login);
    EXPECT_FALSE(confirmed());
}

TEST_F(StatusCheckTest, AFocusDuringTheSignInBootstrapStartsNoSecondOne)
{
    sign_in("member");
    state::updates::show_sign_in(handle(), std::nullopt);
    bool focused = false;
    fake.hook = [&](std::string_view call) {
        // `std::exchange` lets the focus happen only once. Without it, a status request made by
        // that focus would run this hook again and nest without end.
        if (call == "request_status" && !std::exchange(focused, true))
            focus();
    };

    // The bootstrap is called directly, and the focus arrives in the middle of its own status
    // request, while the sign-in screen is still shown.
    session::sign_in_bootstrap(app(), fake.steps(), never);

    EXPECT_EQ(fake.count("request_status"), 1u);
    EXPECT_EQ(fake.count("restore_with_held_back"), 1u) << "one restore at a time";
}

} // namespace
} // namespace gx::testing
