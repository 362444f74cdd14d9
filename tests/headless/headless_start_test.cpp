// Starts of `glyphix --headless` one after another on the same data folder, against the
// stand-in service: what each start finds, what it shows and what it leaves.

#include "headless/headless_program.h"

#include "db/kv.h"
#include "db/open_database.h"
#include "queue/event_queue.h"
#include "support/temp_dir.h"

#include <devservice/dev_service.h>
#include <gtest/gtest.h>

#include <cstdlib>

namespace gx::testing {
namespace {

using nlohmann::json;

// These texts are compared whole with the notice or error message of the program, so a change of
// wording there has to be made here too.
constexpr const char* session_expired_text = "เซสชันหมดอายุ กรุณาเข้าสู่ระบบอีกครั้ง";
constexpr const char* offline_sign_in_text = "ตอนนี้เชื่อมต่ออินเทอร์เน็ตไม่ได้ จึงยังตรวจสอบการเข้าสู่ระบบไม่ได้";
constexpr const char* offline_library_text = "ตอนนี้ออฟไลน์อยู่ ฟอนต์ที่เปิดไว้ยังใช้งานได้";
constexpr const char* offline_text = "เชื่อมต่ออินเทอร์เน็ตไม่ได้ กรุณาตรวจการเชื่อมต่อแล้วลองใหม่";
/// What a command answers while its module is not in the build.

bool on_screen(const json& state, const char* screen)
{
    // A state without a "screen" matches no screen name. The state must be a JSON object, as
    // `value` throws on null; callers that wait for a state check for null first.
    return state.value("screen", "") == screen;
}

// All starts within one test share the folder and the service, so each start finds what the one
// before it left. The database helpers open the same files as the program and are meant for the
// time between runs.
class HeadlessStart : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!std::getenv("DBUS_SESSION_BUS_ADDRESS"))
            GTEST_SKIP() << "needs the private desktop session of scripts/test-env";
        auto made = start_demo_service();
        ASSERT_TRUE(made) << made.error();
        service = std::move(*made);
        // Several tests rely on a first start with no saved sign-in, and the Secret Service
        // outlives the single test.
        ASSERT_EQ(saved_sign_in(), "");
    }

    void TearDown() override
    {
        // `run` is empty after a skip or after `stop()`, and then there is no exit code left to
        // check.
        if (run) {
            EXPECT_EQ(run->stop(), 0);
        }
    }

    /// Starts the program; a run still going is ended first.
    HeadlessRun& start()
    {
        // The earlier run has to finish first, so that two programs never work on the same data
        // folder at once.
        if (run) {
            EXPECT_EQ(run->stop(), 0);
        }
        run = HeadlessRun::start(GLYPHIX_BINARY, program_environment(folder.path(), *service));
        // A function that returns a reference cannot use ASSERT, which returns without a value, so
        // this is an EXPECT.
        EXPECT_TRUE(run);
        return *run;
    }
    void stop()
    {
        ASSERT_TRUE(run);
        EXPECT_EQ(run->stop(), 0);
        // Dropping the run keeps TearDown and the next `start()` from stopping it a second time.
        run.reset();
    }

    /// A start that signs the demo member in and quits.
    void demo_member_signed_in_last_time()
    {
        // Leaves three things for the next start: a saved sign-in, a live session at the service
        // and the member's id in the database. The last check makes sure that quitting, unlike
        // signing out, keeps the saved sign-in.
        sign_in_demo_member(start());
        stop();
        ASSERT_NE(saved_sign_in(), "");
    }
    static void sign_in_demo_member(HeadlessRun& program)
    {
        // Works only on a program that has just started without a usable sign-in, because it
        // expects the login screen as the first state.
        ASSERT_TRUE(on_screen(program.first_screen(), "login"));
        auto login = program.call(1, "login", {{"email", devservice::demo_email}, {"password", devservice::demo_password}});
        ASSERT_TRUE(login.contains("ok")) << login.dump();
    }

    /// Switches a demo font on.
    static void switch_on(HeadlessRun& program, const std::string& font_id)
    {
        // The work after sign-in brings the library; a font is found only once it is there.
        program.wait_for_state([](const json& s) { return !s["fonts"].empty(); });
        // Callers choose the ids themselves. 7 stays clear of the ids 1, 2, 3 and 8 that the tests
        // use for their other commands.
        auto answer = program.call(7, "activate", {{"fontId", font_id}});
        EXPECT_TRUE(answer.contains("ok")) << answer.dump();
    }
    static std::string demo_font_id(std::string_view name)
    {
        // The id is looked up by font name in the service's demo data. If the font cannot be
        // found, the failure is recorded and an empty id returned.
        auto font = devservice::demo_font(name, devservice::default_tlwg_folder, devservice::default_noto_folder);
        EXPECT_TRUE(font) << font.error();
        return font ? font->id : std::string();
    }

    /// Lines of a fresh `fc-list` that name files of the program (below the test's folder).
    std::size_t program_fonts_listed() const
    {
        // With XDG_DATA_HOME set as for the program, fontconfig looks in the same per-user font
        // folder. The format `: file` prints just the file names, and the quotes keep a path with
        // blanks in one piece.
        const std::string listed = output_of("XDG_DATA_HOME='" + data_home().string() + "' fc-list : file");
        std::size_t count = 0;
        // Counts how often the test's folder occurs in the listing. Each search resumes one
        // character after the last hit, so a hit at 0 continues from 1 and is not found twice.
        for (std::size_t at = listed.find(folder.path().string()); at != std::string::npos;
             at = listed.find(folder.path().string(), at + 1))
            ++count;
        return count;
    }

    /// The program's database, opened while no run is going.
    std::unique_ptr<db::Db> database() const
    {
        // The program keeps its database in this subfolder of its data home, so the tests see
        // exactly what a run has written.
        auto opened = db::open_database(data_home() / "com.gx.mgr");
        EXPECT_TRUE(opened);
        return opened ? std::move(*opened) : nullptr;
    }
    std::optional<std::string> stored(std::string_view key) const
    {
        // The database is declared before the connection and therefore outlives it. Both are
        // closed on return, before a test can start the program again.
        auto db = database();
        auto connection = db->lock();
        return db::kv_get(*connection, key);
    }
    std::int64_t count_rows(const std::string& sql) const
    {
        auto db = database();
        auto connection = db->lock();
        auto statement = connection->query(sql);
        // `value_or(false)` treats a failed step like a missing row, so either one is reported
        // together with the SQL.
        EXPECT_TRUE(statement && statement->step().value_or(false)) << sql;
        return statement ? statement->column_int64(0) : -1;
    }
    void run_sql(const std::string& sql) const
    {
        auto db = database();
        auto connection = db->lock();
        ASSERT_TRUE(connection->exec_batch(sql.c_str())) << sql;
    }

    std::filesystem::path data_home() const { return folder.path() / "data"; }

    // The run is declared last and so destroyed first, while its folder and service still exist.
    TempDir folder;
    std::unique_ptr<devservice::DevService> service;
    std::unique_ptr<HeadlessRun> run;
};

TEST_F(HeadlessStart, FirstStartShowsTheSignInScreenWithoutANotice)
{
    auto& program = start();

    auto first = program.first_screen();
    EXPECT_TRUE(on_screen(first, "login")) << first.dump();
    EXPECT_TRUE(first["notice"].is_null());
    // Without a saved sign-in there is nothing to verify, so the start must not contact the
    // service at all.
    EXPECT_TRUE(service->requests().empty());
}

TEST_F(HeadlessStart, ASavedSignInBringsTheLibraryBack)
{
    demo_member_signed_in_last_time();

    auto& program = start();
    auto first = program.first_screen();
    EXPECT_TRUE(on_screen(first, "library")) << first.dump();
    // The default is the opposite of the expected value here and below, so a missing
    // "library_loading" fails the check instead of passing it.
    EXPECT_TRUE(first.value("library_loading", false));
    EXPECT_EQ(first.value("email", ""), devservice::demo_email);

    // The library screen comes up first with loading still on. The rows arrive in a later state,
    // which ends the loading.
    auto rows = program.wait_for_state([](const json& s) { return !s["fonts"].empty(); });
    EXPECT_FALSE(rows.is_null());
    EXPECT_TRUE(on_screen(rows, "library"));
    EXPECT_FALSE(rows.value("library_loading", true));
    EXPECT_TRUE(rows["notice"].is_null());
}

TEST_F(HeadlessStart, ARefusedSavedSignInIsRemovedWithTheExpiryMessage)
{
    demo_member_signed_in_last_time();
    // The revocation happens between the runs: the token is still in the Secret Service but no
    // longer accepted when the next start presents it.
    service->revoke_sessions(devservice::demo_email);

    auto first = start().first_screen();

    EXPECT_TRUE(on_screen(first, "login")) << first.dump();
    EXPECT_EQ(first.value("notice", ""), session_expired_text);
    EXPECT_EQ(saved_sign_in(), "");
}

// The real server also answers the saved token of a session it has ended with these codes.
TEST_F(HeadlessStart, ASessionEndedAtTheServiceIsRemovedWithTheExpiryMessage)
{
    for (const char* refusal : {"session_revoked", "session_not_found", "user_banned", "validation_failed"}) {
        SCOPED_TRACE(refusal);
        // Every round needs a new sign-in, because the refusal in the round before has removed the
        // saved one.
        demo_member_signed_in_last_time();
        auto answer = devservice::real_answer(refusal);
        ASSERT_TRUE(answer);
        // The fault is queued only after the sign-in run has ended, so that the next start's
        // refresh request receives it and not the run that prepares the sign-in.
        ASSERT_TRUE(service->push_fault(devservice::route::refresh_grant, *answer));

        auto first = start().first_screen();

        EXPECT_TRUE(on_screen(first, "login")) << first.dump();
        EXPECT_EQ(first.value("notice", ""), session_expired_text);
        EXPECT_EQ(saved_sign_in(), "");
        // Ending the run here checks its exit code while the trace still names this refusal.
        stop();
    }
}

TEST_F(HeadlessStart, WithoutNetworkAndNoFontOnTheSignInScreenExplains)
{
    demo_member_signed_in_last_time();
    // Offline differs from a refusal: nobody has rejected the token, so it must stay saved
    // although the login screen is shown.
    ASSERT_TRUE(service->set_offline(true));

    auto& program = start();
    auto first = program.first_screen();
    EXPECT_TRUE(on_screen(first, "login")) << first.dump();
    EXPECT_EQ(first.value("notice", ""), offline_sign_in_text);
    EXPECT_NE(saved_sign_in(), "");

    ASSERT_TRUE(service->set_offline(false));
    // Focusing the window makes the program try the saved sign-in again. The library has to open
    // without a login command.
    program.window("focus");
    auto library = program.wait_for_state([](const json& s) { return on_screen(s, "library"); });
    EXPECT_FALSE(library.is_null());
    EXPECT_EQ(library.value("email", ""), devservice::demo_email);
    EXPECT_TRUE(library["notice"].is_null());
}

TEST_F(HeadlessStart, WithoutNetworkAndFontsOnTheLibraryOpensOffline)
{
    auto& first_run = start();
    sign_in_demo_member(first_run);
    // The font left switched on is what separates this case from the one before: with it, an
    // offline start opens the library instead of the login screen.
    switch_on(first_run, demo_font_id("Garuda"));
    stop();
    // The zero matters for the last check: fonts listed after the next start must have been put
    // there by that start.
    ASSERT_EQ(program_fonts_listed(), 0u) << "quitting takes the fonts off";
    ASSERT_TRUE(service->set_offline(true));

    auto& program = start();
    auto first = program.first_screen();
    EXPECT_TRUE(on_screen(first, "library")) << first.dump();
    EXPECT_EQ(first.value("notice", ""), offline_library_text);
    EXPECT_EQ(first.value("email", ""), devservice::demo_email);
    EXPECT_FALSE(first["fonts"].empty()) << "rows from the offline copy";
    // The service is still offline, so the font that was on is back in fontconfig without a
    // download.
    EXPECT_GT(program_fonts_listed(), 0u);
}

TEST_F(HeadlessStart, SwitchingOnAfterAnOfflineStartSaysOfflineAndKeepsTheSavedSignIn)
{
    auto& first_run = start();
    sign_in_demo_member(first_run);
    switch_on(first_run, demo_font_id("Garuda"));
    stop();
    // Kept to compare the whole token later: the failed command must neither remove nor replace
    // it.
    const std::string saved = saved_sign_in();
    ASSERT_TRUE(service->set_offline(true));

    auto& program = start();
    ASSERT_TRUE(on_screen(program.first_screen(), "library"));
    // Kinnari was never switched on in this test, whereas Garuda already was in the first run.
    auto answer = program.call(8, "activate", {{"fontId", demo_font_id("Kinnari")}});

    ASSERT_TRUE(answer.contains("error")) << answer.dump();
    EXPECT_EQ(answer["error"].value("code", ""), "offline") << answer.dump();
    EXPECT_EQ(answer["error"].value("message", ""), offline_text);
    EXPECT_EQ(saved_sign_in(), saved);
}

TEST_F(HeadlessStart, APendingSignOutIsCompletedAtTheNextStart)
{
    demo_member_signed_in_last_time();
    // The queued event has to belong to the member whose sign-in is still saved, so the id is read
    // from the database that the last run left.
    const std::string member = stored(db::keys::user_id).value_or("");
    ASSERT_FALSE(member.empty());
    // The last run signed out while this event could not be delivered.
    {
        auto db = database();
        auto connection = db->lock();
        ASSERT_TRUE(queue::enqueue(*connection, member, "heartbeat", {{"action", "heartbeat"}, {"font_ids", {"f1"}}},
                                   0, std::time(nullptr)));
        // The flag marks a sign-out that has begun but is not finished. The block closes the
        // connection and the database before the program starts.
        ASSERT_TRUE(db::kv_set(*connection, db::keys::signed_out, "1"));
    }
    // Forgets the events of the preparing run, so that the single event expected below can only be
    // the queued one.
    service->clear_usage_events();

    auto first = start().first_screen();

    EXPECT_TRUE(on_screen(first, "login")) << first.dump();
    EXPECT_TRUE(first["email"].is_null());
    auto events = service->usage_events();
    ASSERT_EQ(events.size(), 1u);
    // The event arrives under the member's address although the sign-out is pending: it has to be
    // delivered before the session is ended.
    EXPECT_EQ(events[0].email, devservice::demo_email);
    EXPECT_EQ(events[0].action, "heartbeat");
    EXPECT_EQ(service->live_sessions(devservice::demo_email), 0u);
    EXPECT_EQ(saved_sign_in(), "");
    // The database is read once the run is over. By then the flag must be gone, or the following
    // start would sign out again.
    stop();
    EXPECT_EQ(stored(db::keys::signed_out), std::nullopt);
}

TEST_F(HeadlessStart, ADifferentMemberReplacesThePreviousMembersLocalData)
{
    auto& first_run = start();
    sign_in_demo_member(first_run);
    switch_on(first_run, demo_font_id("Garuda"));
    EXPECT_EQ(first_run.call(3, "logout"), json::parse(R"({"id":3,"ok":null})"));
    stop();
    // Signing out keeps the member's id in the database. The next sign-in can be told from it to
    // be another member's.
    const std::string previous = stored(db::keys::user_id).value_or("");
    ASSERT_FALSE(previous.empty());
    // What the previous member keeps on this machine besides: a font remembered as on,
    // the offline library and an event still to deliver.
    run_sql("insert or replace into active_fonts (font_id, activated_at) values ('left-on', 1);"
            "insert or replace into fonts_cache (id, json) values (1, '{}');");
    // The row id is remembered to find exactly this event again, since the new member's run may
    // queue events of its own.
    std::int64_t their_event = 0;
    {
        auto db = database();
        auto connection = db->lock();
        auto queued = queue::enqueue(*connection, previous, "heartbeat",
                                     {{"action", "heartbeat"}, {"font_ids", {"f1"}}}, 0, std::time(nullptr));
        ASSERT_TRUE(queued);
        their_event = *queued;
    }

    auto& program = start();
    ASSERT_TRUE(on_screen(program.first_screen(), "login"));
    // The second account needs a one-time code, so the new member is signed in only after
    // `verify_mfa`.
    auto login = program.call(1, "login", {{"email", devservice::mfa_email}, {"password", devservice::demo_password}});
    ASSERT_EQ(login, json::parse(R"({"id":1,"ok":{"mfa_required":true}})"));
    const std::string code = output_of("oathtool --totp -b " + std::string(devservice::mfa_secret));
    ASSERT_EQ(program.call(2, "verify_mfa", {{"code", code}}), json::parse(R"({"id":2,"ok":null})"));
    // The bootstrap has handed over once the library stops loading.
    auto settled = program.wait_for_state(
        [](const json& s) { return on_screen(s, "library") && !s.value("library_loading", true); });
    EXPECT_FALSE(settled.is_null());
    EXPECT_EQ(program_fonts_listed(), 0u);
    stop();

    EXPECT_NE(stored(db::keys::user_id), previous);
    EXPECT_EQ(count_rows("select count(*) from active_fonts"), 0);
    // The row is recognised by its content '{}', because the new member's library may have been
    // stored in the same table by now.
    EXPECT_EQ(count_rows("select count(*) from fonts_cache where json = '{}'"), 0) << "the previous offline copy is gone";
    EXPECT_EQ(count_rows("select count(*) from queue where id = " + std::to_string(their_event)), 1)
        << "the previous member's events stay queued";
}

TEST_F(HeadlessStart, ASavedClockOffsetDatesTheFirstQueuedEvent)
{
    // Builds by hand what a run that was cut off leaves behind: a member, a font still on, the
    // time of the last tick and a clock offset of -5.
    run_sql("insert into kv (k, v) values ('user_id', 'previous-member'), ('clock_offset', '-5'), "
            "('last_tick', '1700000000');"
            "insert into active_fonts (font_id, activated_at) values ('f1', 1);");
    // Offline, the queued events cannot be delivered and stay in the table for the query below.
    ASSERT_TRUE(service->set_offline(true));

    // Waiting for the first screen lets the start do its work before the input is closed.
    start().first_screen();
    stop();

    auto db = database();
    auto connection = db->lock();
    auto first = connection->query("select action, at_unix, offset from queue order by id limit 1");
    ASSERT_TRUE(first && first->step().value_or(false));
    EXPECT_EQ(first->column_text(0), "session_end");
    // The event carries the last tick, 1,700,000,000, and not the time of this start. The offset
    // of -5 is stored beside it and not added, so the value is not 1,699,999,995.
    EXPECT_EQ(first->column_int64(1), 1'700'000'000);
    EXPECT_EQ(first->column_int64(2), -5);
}

} // namespace
} // namespace gx::testing
