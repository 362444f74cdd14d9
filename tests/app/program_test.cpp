/*
 * Checks how Program answers close, exit and set-up requests by calling it directly, without a
 * running platform loop. Tests put rows into the active_fonts table and choose a screen through
 * the snapshot updates, then compare the decision returned and what the test shell recorded.
 */
#include "app/program.h"

#include "state/snapshot_updates.h"
#include "support/test_app.h"

#include <gtest/gtest.h>

namespace gx::app {
namespace {

class ProgramTest : public ::testing::Test {
protected:
    // A suspended value of 1 marks a font as held back; such a font doesn't count when the window
    // is closed.
    void put_font_on(const std::string& id, int suspended = 0)
    {
        auto db = t.app->state.db().lock();
        ASSERT_TRUE(db->run("insert into active_fonts (font_id, activated_at, suspended) values (?1, 1, ?2)",
                            {std::string_view(id), std::int64_t{suspended}}));
    }

    testing::TestApp t;
    // Built from t, so it must stay declared after it.
    Program program{*t.app, t.folder.path()};
};

TEST_F(ProgramTest, CloseAsksFirstOnlyInTheLibraryWithFontsOn)
{
    put_font_on("a");
    state::updates::show_sign_in_plain(t.app->state.handle());
    EXPECT_EQ(program.on_close_requested(), platform::CloseDecision::Allow);

    state::updates::enter_library(t.app->state.handle());
    EXPECT_EQ(program.on_close_requested(), platform::CloseDecision::Prevent);
    EXPECT_TRUE(t.app->state.handle().snapshot().close_prompt);
}

TEST_F(ProgramTest, HeldBackFontsDoNotHoldTheWindowOpen)
{
    put_font_on("a", 1);
    state::updates::enter_library(t.app->state.handle());
    EXPECT_EQ(program.on_close_requested(), platform::CloseDecision::Allow);
}

TEST_F(ProgramTest, ExitRequestsFromOutsideStartOneShutdown)
{
    EXPECT_EQ(program.on_exit_requested(), platform::ExitDecision::Hold);
    EXPECT_EQ(program.on_exit_requested(), platform::ExitDecision::Hold);
    // Shutdown runs as a task, so the counts are read only once the tasks are idle. Two requests
    // must leave one hide and one exit code.
    t.app->tasks.wait_idle();
    EXPECT_EQ(t.shell.hides(), 1);
    EXPECT_EQ(t.shell.exit_codes(), std::vector<int>{0});
}

TEST_F(ProgramTest, SetupFailsWithItsMessageWithoutADataFolder)
{
    testing::TestApp fresh;
    App bare(default_settings(), fresh.clock, fresh.shell, fresh.credentials, fresh.fonts);
    Program homeless(bare, std::nullopt);
    auto setup = homeless.on_setup();
    ASSERT_FALSE(setup.has_value());
    EXPECT_EQ(setup.error(), "หาโฟลเดอร์ข้อมูลของแอปไม่เจอ");
}

} // namespace
} // namespace gx::app
