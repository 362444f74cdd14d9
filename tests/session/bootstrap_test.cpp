// The sign-in bootstrap on a real database: the change of member, and the four ways
// its status request can end, with the other modules' work scripted.

#include "session/bootstrap.h"

#include "commands/app_error.h"
#include "queue/event_queue.h"
#include "queue/queue_fixture.h"
#include "state/snapshot_updates.h"
#include "support/recording_steps.h"

#include <gmock/gmock.h>

namespace gx::testing {
namespace {

using ::testing::ElementsAre;

class BootstrapTest : public QueueTest {
protected:
    void run() { session::sign_in_bootstrap(app(), fake.steps(), never); }

    state::AppHandleState& handle() { return app().state.handle(); }
    // The table name is joined into the text because SQL parameters stand for values, not for
    // table names. A query that cannot be prepared gives -1, which no real count can equal.
    std::int64_t count_rows(const char* table)
    {
        auto db = app().state.db().lock();
        auto statement = db->query(std::string("select count(*) from ") + table);
        EXPECT_TRUE(statement && statement->step());
        return statement ? statement->column_int64(0) : -1;
    }
    std::optional<std::string> key(std::string_view name)
    {
        auto db = app().state.db().lock();
        return db::kv_get(*db, name);
    }

    /// What the previous member left: a font on, an offline library, an e-mail and a queued event.
    void leave_data_of(const std::string& user_id)
    {
        set_key(db::keys::user_id, user_id);
        set_key(db::keys::email, user_id + "@glyphix.test");
        add_font("their-font", start_time - 100);
        run_sql("insert into fonts_cache (id, json) values (1, '{}')");
        auto db = app().state.db().lock();
        // A failed assertion ends only this helper; the calling test goes on.
        ASSERT_TRUE(queue::enqueue(*db, user_id, "heartbeat", {{"action", "heartbeat"}, {"font_ids", {"their-font"}}},
                                   0, start_time - 60));
    }

    // Puts a row into the on-screen state without touching the database, so a test can tell
    // whether the screen was emptied.
    void show_rows()
    {
        state::FontEntry row;
        row.id = "their-font";
        state::updates::set_rows(handle(), {row});
    }

    // Takes the place of the other modules: it logs the steps in order, passes a step's name to
    // hook and gives status_answer as the result of the status request.
    RecordingSteps fake;
    runtime::CancelToken never;
};

TEST_F(BootstrapTest, AnotherMembersFontsLeaveTheDesktopBeforeTheirRecordsGo)
{
    leave_data_of("previous");
    show_rows();
    sign_in("member");
    // Starts at -1 so that a hook that never sees unregister_all fails the check for 1.
    std::int64_t fonts_recorded_at_unregister = -1;
    // Looks at the database and the screen from inside the steps, since the end state alone cannot
    // show the order: one font is still recorded when unregister_all runs, and none is left after
    // the run.
    fake.hook = [&](std::string_view step) {
        if (step == "unregister_all")
            fonts_recorded_at_unregister = count_rows("active_fonts");
        if (step == "load_cached_library") {
            EXPECT_TRUE(handle().snapshot().fonts.empty()) << "rows empty before the cached ones arrive";
        }
    };

    run();

    EXPECT_THAT(fake.calls(), ElementsAre("unregister_all", "load_cached_library", "request_status",
                                          "restore_with_held_back", "flush_queue", "refresh_library"));
    EXPECT_EQ(fonts_recorded_at_unregister, 1);
    EXPECT_EQ(count_rows("active_fonts"), 0);
    EXPECT_EQ(count_rows("fonts_cache"), 0);
    EXPECT_EQ(key(db::keys::email), std::nullopt);
    EXPECT_EQ(key(db::keys::user_id), "member");
    // Their events wait for their own next sign-in.
    EXPECT_EQ(rows_of("previous").size(), 1u);
}

TEST_F(BootstrapTest, TheFirstMemberOnAMachineIsRememberedAndNothingIsDeleted)
{
    // The test stores no earlier user_id, so there is no other member whose data must go, and f1
    // stays although it was added before the sign-in.
    add_font("f1", start_time);
    sign_in("member");

    run();

    EXPECT_EQ(fake.count("unregister_all"), 0u);
    EXPECT_EQ(key(db::keys::user_id), "member");
    EXPECT_EQ(count_rows("active_fonts"), 1);
}

TEST_F(BootstrapTest, TheSameMemberKeepsEverything)
{
    // The stored user_id equals the member who signs in, so the clean-up for a change of member is
    // skipped and both the font and the e-mail survive.
    leave_data_of("member");
    sign_in("member");

    run();

    EXPECT_EQ(fake.count("unregister_all"), 0u);
    EXPECT_EQ(count_rows("active_fonts"), 1);
    EXPECT_EQ(key(db::keys::email), "member@glyphix.test");
}

TEST_F(BootstrapTest, ConfirmedLibraryTurnsFontsOnDeliversAndRefreshes)
{
    sign_in("member");
    state::updates::enter_library(handle());

    run();

    // The cached library is loaded before the status request, so its rows need not wait for the
    // network. Restoring, delivery and refresh come only after the answer has confirmed the
    // service.
    EXPECT_THAT(fake.calls(), ElementsAre("load_cached_library", "request_status", "restore_with_held_back",
                                          "flush_queue", "refresh_library"));
    auto snapshot = handle().snapshot();
    EXPECT_EQ(snapshot.screen, state::Screen::Library);
    EXPECT_EQ(snapshot.notice, std::nullopt);
    EXPECT_TRUE(handle().with([](const state::HandleData& data) { return data.service_confirmed; }));
}

TEST_F(BootstrapTest, WithoutTheServiceTheLibraryIsOfflineWithFontsThatWereNotHeldBack)
{
    sign_in("member");
    state::updates::enter_library(handle());
    state::updates::set_email(handle(), "member@glyphix.test");
    // With the service out of reach the run ends in restore, not restore_with_held_back, and
    // nothing is delivered or refreshed after it.
    fake.status_answer = std::unexpected(api::ServiceError::offline());

    run();

    EXPECT_THAT(fake.calls(), ElementsAre("load_cached_library", "request_status", "restore"));
    auto snapshot = handle().snapshot();
    EXPECT_EQ(snapshot.screen, state::Screen::Library);
    EXPECT_EQ(snapshot.notice, state::updates::offline_notice);
    // No refresh follows on this path, so no later step would clear the loading flag.
    EXPECT_FALSE(snapshot.library_loading);
    EXPECT_EQ(snapshot.email, "member@glyphix.test");
}

TEST_F(BootstrapTest, AnyOtherStatusFailureShowsItsMessageWithFontsOff)
{
    sign_in("member");
    state::updates::enter_library(handle());
    // A refusal, unlike a lost connection, restores no fonts at all: neither of the two restore
    // steps appears in the calls.
    fake.status_answer = std::unexpected(api::ServiceError::rate_limited());

    run();

    EXPECT_THAT(fake.calls(), ElementsAre("load_cached_library", "request_status"));
    auto snapshot = handle().snapshot();
    EXPECT_EQ(snapshot.screen, state::Screen::Library);
    // Goes through the same error mapping as the commands, so the test follows a rewording of the
    // message.
    EXPECT_EQ(snapshot.notice, commands::to_app_error(api::ServiceError::rate_limited()).message);
    EXPECT_FALSE(snapshot.library_loading);
}

TEST_F(BootstrapTest, AnOutdatedVersionStopsBeforeDeliveryAndRefresh)
{
    sign_in("member");
    // status_answer keeps its default here. The version is acted on after the status request, and
    // outdated_transition takes the place of restoring, delivery and refresh.
    fake.outdated = true;

    run();

    EXPECT_THAT(fake.calls(), ElementsAre("load_cached_library", "request_status", "outdated_transition"));
}

} // namespace
} // namespace gx::testing
