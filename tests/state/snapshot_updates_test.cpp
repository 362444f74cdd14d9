/*
 * Calls the update functions on an AppHandleState and checks the resulting snapshot and, in some
 * tests, the JSON handed to the emitter. Pushes are not paced here, so every update reaches the
 * emitter before it returns and the tests can count pushes without waiting. Together the tests fix
 * which fields an update sets, which it clears and which it must leave alone.
 */
#include "state/snapshot_updates.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace gx::state {
namespace {

using namespace updates;

// The name is copied from `entry.id` because the parameter has already been moved from. The other
// fields keep their defaults, so a row starts switched off and without a last use.
FontEntry row(std::string id)
{
    FontEntry entry;
    entry.id = std::move(id);
    entry.name = entry.id;
    return entry;
}

class SnapshotUpdates : public ::testing::Test {
protected:
    void SetUp() override
    {
        handle.set_emitter([this](const std::string& json) { pushes.push_back(nlohmann::json::parse(json)); });
    }
    StateSnapshot snapshot() const { return handle.snapshot(); }

    AppHandleState handle;
    std::vector<nlohmann::json> pushes;
};

// The second push must carry both rows, although only one of them changed.
TEST_F(SnapshotUpdates, EveryUpdatePushesTheWholeSnapshot)
{
    set_rows(handle, {row("a"), row("b")});
    favourite_mark(handle, "a", true);
    ASSERT_EQ(pushes.size(), 2u);
    EXPECT_EQ(pushes.back()["fonts"].size(), 2u);
    EXPECT_TRUE(pushes.back()["fonts"][0]["is_favourite"]);
    EXPECT_EQ(pushes.back()["screen"], "loading");
}

// One push for the rows and one for each update that found no font make three.
TEST_F(SnapshotUpdates, RowUpdateForAnUnknownFontChangesNothingButStillPushes)
{
    set_rows(handle, {row("a")});
    auto before = snapshot();
    favourite_mark(handle, "missing", true);
    font_off(handle, "missing", 100);
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(pushes.size(), 3u);
}

TEST_F(SnapshotUpdates, FetchCountOnlyMovesTheFontInProgress)
{
    // No fetch has started, so there is nothing to count for and no busy font may appear.
    fetch_count(handle, "a", 3);
    EXPECT_FALSE(snapshot().busy_font);

    fetch_started(handle, "a", 5);
    // The fetch in progress is for "a", so a count for "b" leaves it at 0 of 5; the count for "a"
    // then moves it to 2 of 5.
    fetch_count(handle, "b", 4);
    // The extra parentheses keep the macro from splitting its arguments at the commas inside the
    // braces.
    EXPECT_EQ(snapshot().busy_font, (BusyFont{"a", 0, 5}));
    fetch_count(handle, "a", 2);
    EXPECT_EQ(snapshot().busy_font, (BusyFont{"a", 2, 5}));
}

TEST_F(SnapshotUpdates, FontOnAndOffMarkUseEvenWithoutEarlierTime)
{
    set_rows(handle, {row("a"), row("b")});
    // Unlike fetch_count, this sets the busy font without a fetch_started before it, which gives
    // font_on something to clear.
    fetch_progress(handle, "a", 1, 2);

    font_on(handle, "a", 1700000000);
    auto on = snapshot();
    EXPECT_TRUE(on.fonts[0].active);
    EXPECT_TRUE(on.fonts[0].recent);
    EXPECT_EQ(on.fonts[0].last_used, 1700000000);
    EXPECT_FALSE(on.busy_font);

    // "b" was never on and has no earlier time, yet switching it off still counts as a use and
    // records the moment.
    font_off(handle, "b", 1700000100);
    auto off = snapshot();
    EXPECT_FALSE(off.fonts[1].active);
    EXPECT_TRUE(off.fonts[1].recent);
    EXPECT_EQ(off.fonts[1].last_used, 1700000100);
    EXPECT_TRUE(pushes.back()["fonts"][1]["last_used"].is_number_integer());
}

TEST_F(SnapshotUpdates, ShowSignInEmptiesTheLibraryAndForgetsTheMember)
{
    set_email(handle, "member@glyphix.test");
    set_rows(handle, {row("a")});
    confirmed_library(handle);
    // The flag is not part of the snapshot, so it is read through the handle. It is checked as
    // true first; otherwise finding it false after show_sign_in would prove nothing.
    ASSERT_TRUE(handle.with([](const HandleData& d) { return d.service_confirmed; }));

    show_sign_in(handle, "เซสชันหมดอายุ กรุณาเข้าสู่ระบบอีกครั้ง");
    auto s = snapshot();
    EXPECT_EQ(s.screen, Screen::Login);
    EXPECT_FALSE(s.email);
    EXPECT_TRUE(s.fonts.empty());
    EXPECT_EQ(s.notice, "เซสชันหมดอายุ กรุณาเข้าสู่ระบบอีกครั้ง");
    EXPECT_FALSE(handle.with([](const HandleData& d) { return d.service_confirmed; }));

    // An absent notice replaces the earlier one rather than leaving it on the page.
    show_sign_in(handle, std::nullopt);
    EXPECT_FALSE(snapshot().notice);
}

// Five updates that would each show another screen follow show_outdated. None of them could bring
// Outdated back, so one check at the end covers them all.
TEST_F(SnapshotUpdates, OutdatedIsFinalWhileTheProgramRuns)
{
    enter_library(handle);
    show_outdated(handle);
    enter_library(handle);
    show_sign_in(handle, std::nullopt);
    show_sign_in_plain(handle);
    confirmed_library(handle);
    offline_library(handle);
    EXPECT_EQ(snapshot().screen, Screen::Outdated);
}

TEST_F(SnapshotUpdates, LoadingAndNoticeFollowTheirUpdates)
{
    struct Case {
        const char* name;
        std::function<void(AppHandleState&)> update;
        bool loading;
        std::optional<std::string> notice;
    };
    // Every case starts with loading on and the notice "old". An expected "old" therefore means
    // that the update kept the notice, and nullopt that it cleared it; set_notice ends loading
    // only when told to.
    const std::vector<Case> cases = {
        {"enter library", [](auto& h) { enter_library(h); }, true, std::nullopt},
        {"set rows", [](auto& h) { set_rows(h, {}); }, false, std::nullopt},
        {"set notice keeps loading", [](auto& h) { set_notice(h, "x"); }, true, "x"},
        {"set notice ending loading", [](auto& h) { set_notice(h, "x", EndsLoading::Yes); }, false, "x"},
        {"offline library", [](auto& h) { offline_library(h); }, false, offline_notice},
        {"show outdated", [](auto& h) { show_outdated(h); }, false, "old"},
        {"fetch started clears notice", [](auto& h) { fetch_started(h, "a", 1); }, true, std::nullopt},
        {"reconnected clears notice", [](auto& h) { reconnected(h); }, true, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a state of its own instead of the fixture's, so no case sees what an
        // earlier one left.
        AppHandleState h;
        start_loading(h);
        set_notice(h, "old");
        c.update(h);
        EXPECT_EQ(h.snapshot().library_loading, c.loading);
        EXPECT_EQ(h.snapshot().notice, c.notice);
    }
}

TEST_F(SnapshotUpdates, RestoreResultMarksExactlyTheFontsOnAndCountsFailures)
{
    set_rows(handle, {row("a"), row("b"), row("c")});
    // "c" is on beforehand to show that restore_result replaces the set of active fonts: with
    // {"a"} restored, "a" goes on and "c" goes off.
    font_on(handle, "c", 1);
    restore_result(handle, {"a"}, 0);
    auto s = snapshot();
    EXPECT_TRUE(s.fonts[0].active);
    EXPECT_FALSE(s.fonts[1].active);
    EXPECT_FALSE(s.fonts[2].active);
    EXPECT_FALSE(s.notice);

    // The second argument is the number of failures, and it appears in the notice: 2 gives "ฟอนต์
    // 2 ตัว".
    restore_result(handle, {}, 2);
    EXPECT_EQ(snapshot().notice, "ฟอนต์ 2 ตัวถูกปิด กดเปิดใช้อีกครั้งเพื่อดึงไฟล์ใหม่");
}

// Nothing is set up before the call, so this one update has to supply the screen, the email and
// the notice together.
TEST_F(SnapshotUpdates, OfflineStartShowsTheRememberedMember)
{
    offline_library_at_start(handle, "member@glyphix.test");
    auto s = snapshot();
    EXPECT_EQ(s.screen, Screen::Library);
    EXPECT_EQ(s.email, "member@glyphix.test");
    EXPECT_EQ(s.notice, offline_notice);
}

} // namespace
} // namespace gx::state
