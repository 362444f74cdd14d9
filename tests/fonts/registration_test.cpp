// Registration over the memory font system: registered_paths, working copies and the
// clean-up, as the desktop's font system sees them.

#include "db/kv.h"
#include "fonts/font_store.h"
#include "fonts/registration.h"
#include "fonts/store_access.h"
#include "fonts/vault_files.h"
#include "support/test_app.h"

#include <gtest/gtest.h>

namespace gx::fonts {
namespace {

namespace fs = std::filesystem;

// Works on two levels. SystemFonts takes lists of paths, while register_font, unregister_font and
// unregister_all turn a font's stored files into working copies and take them away again. Both
// levels end in the memory font system, whose counts of adds, removals and announcements the tests
// read to prove what was and was not passed on. A font needs its stored files and their database
// rows before register_font accepts it. In the expected texts, the brackets give the files asked
// for, then the failures.
constexpr const char* refused_3_of_1 = "เปิดใช้ฟอนต์ไม่สำเร็จ: fontconfig ไม่รับไฟล์ฟอนต์นี้ — ไฟล์อาจเสียหรือถูกโปรแกรมอื่นถืออยู่ (3 ไฟล์ · ล้ม 1)";
// One text serves both a missing row and a missing stored file.
constexpr const char* incomplete = "ไฟล์ของฟอนต์ตัวนี้ในเครื่องไม่ครบ";

// Each test gets a TestApp of its own, so counters, database and folders start fresh. system() is
// the memory font system beneath the app's SystemFonts, so adding there directly goes past the
// bookkeeping behind registered_paths().
class Registration : public ::testing::Test {
protected:
    testing::TestApp test;
    App& app() { return *test.app; }
    platform::MemoryFontSystem& system() { return test.fonts; }
    SystemFonts& fonts() { return app().system_fonts; }
    StorePaths paths() { return store_paths(app()); }

    // Uses EXPECT because gtest's ASSERT macros only work in functions returning void. The name
    // goes into the content, so different names give different bytes.
    fs::path file(const std::string& name)
    {
        auto path = test.folder.path() / "files" / name;
        EXPECT_TRUE(write_atomic(path, "font bytes of " + name));
        return path;
    }
    /// A free font with `count` stored files and their rows.
    void store_free_font(const std::string& font_id, int count)
    {
        // File and row are written together because register_font refuses a free font that lacks
        // either. A failed ASSERT here leaves only this helper, not the calling test.
        for (int i = 0; i < count; ++i) {
            std::string bytes = font_id + " file " + std::to_string(i);
            ASSERT_TRUE(write_atomic(paths().free_file(font_id, i), bytes));
            auto db = app().state.db().lock();
            ASSERT_TRUE(record_stored_file(*db, font_id, i, "F.ttf", static_cast<std::int64_t>(bytes.size()), 1));
        }
    }
};

// The second call succeeds without reaching the font system: adds and announcements both stay at
// 1, and so does the path's registration count, so a single removal still suffices.
TEST_F(Registration, AnAlreadyRegisteredPathIsNeitherAddedAgainNorAnnounced)
{
    auto a = file("a.gxw");
    ASSERT_TRUE(fonts().register_paths({a}));
    EXPECT_EQ(system().add_calls(), 1u);
    EXPECT_EQ(system().announcements(), 1u);
    ASSERT_TRUE(fonts().register_paths({a}));
    EXPECT_EQ(system().add_calls(), 1u);
    EXPECT_EQ(system().announcements(), 1u);
    EXPECT_EQ(system().registrations(a), 1);
}

// A partial failure is reported as an error but not rolled back. Files a and c stay registered, b
// is absent from registered_paths(), and the one announcement covers the two that did change.
TEST_F(Registration, ThreeFilesOneRefusedKeepsTheOtherTwoAndCountsInTheText)
{
    auto a = file("a.gxw"), b = file("b.gxw"), c = file("c.gxw");
    system().refuse(b);
    auto outcome = fonts().register_paths({a, b, c});
    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.error(), refused_3_of_1);
    EXPECT_EQ(system().registered(), (std::set<fs::path>{a, c}));
    EXPECT_EQ(fonts().registered_paths(), (std::set<fs::path>{a, c}));
    EXPECT_EQ(system().announcements(), 1u);
}

// With nothing changed on the desktop there is nothing to announce.
TEST_F(Registration, AllRefusedSendsNoAnnouncement)
{
    auto a = file("a.gxw");
    system().refuse(a);
    EXPECT_FALSE(fonts().register_paths({a}));
    EXPECT_EQ(system().announcements(), 0u);
}

TEST_F(Registration, RemovingAnUnknownFileIsNoFailureAndForgetsThePath)
{
    auto a = file("a.gxw");
    // The path was never registered, yet the font system is still asked once. Finding nothing
    // counts as success, and no announcement follows.
    ASSERT_TRUE(fonts().unregister_paths({a}));
    EXPECT_EQ(system().remove_calls(), 1u);
    EXPECT_EQ(system().announcements(), 0u);
    // An empty list succeeds without asking the font system, so the removal count stays at 1.
    EXPECT_TRUE(fonts().unregister_paths({}));
    EXPECT_EQ(system().remove_calls(), 1u);
}

TEST_F(Registration, APathWithANulHasNoSystemFormOnEitherSide)
{
    // The length of 12 keeps the NUL and what follows it; without it the path would be just "bad".
    fs::path odd(std::string("bad\0name.gxw", 12));
    auto added = fonts().register_paths({odd});
    ASSERT_FALSE(added);
    EXPECT_TRUE(added.error().ends_with("(1 ไฟล์ · ล้ม 1)"));
    auto removed = fonts().unregister_paths({file("a.gxw"), odd});
    ASSERT_FALSE(removed);
    // Two files were given and only the odd one failed: a.gxw was not registered either, but that
    // is no failure.
    EXPECT_EQ(removed.error(), "ปิดฟอนต์ไม่สำเร็จ: ที่อยู่ของไฟล์ฟอนต์ใช้กับระบบฟอนต์ของ fontconfig ไม่ได้ (2 ไฟล์ · ล้ม 1)");
    // The odd path was turned down before any add reached the font system.
    EXPECT_EQ(system().add_calls(), 0u);
}

// unregister_paths repeats the removal until the font system finds nothing more, but stops after
// 16 calls per path. Of 20 registrations 4 remain, and the call still reports success. The adds
// went directly to the font system, so this also shows that removal does not depend on
// registered_paths().
TEST_F(Registration, TwentyRegistrationsAreRemovedSixteenAtMost)
{
    auto a = file("a.gxw");
    for (int i = 0; i < 20; ++i)
        ASSERT_EQ(system().add_file(a), 1);
    ASSERT_TRUE(fonts().unregister_paths({a}));
    EXPECT_EQ(system().remove_calls(), 16u);
    EXPECT_EQ(system().registrations(a), 4);
    EXPECT_EQ(system().announcements(), 1u);
}

TEST_F(Registration, RegisterFontMakesWorkingCopiesOfTheStoredFiles)
{
    store_free_font("font-a", 2);
    ASSERT_TRUE(register_font(app(), "font-a", FontSource::Free));
    auto copy0 = paths().staged_file("font-a", 0), copy1 = paths().staged_file("font-a", 1);
    EXPECT_EQ(system().registered(), (std::set<fs::path>{copy0, copy1}));
    // The index carries over from stored file to working copy: copy 1 holds the bytes of file 1.
    EXPECT_EQ(*read_whole_file(copy1), "font-a file 1");

    // Registering again replaces the copies: the old ones leave first.
    ASSERT_TRUE(register_font(app(), "font-a", FontSource::Free));
    // Without the earlier removal the count here would be 2, and a single switch-off could leave
    // the font on the desktop.
    EXPECT_EQ(system().registrations(copy0), 1);
    // Each file: one removal, then one that finds nothing more.
    EXPECT_EQ(system().remove_calls(), 4u);

    ASSERT_TRUE(unregister_font(app(), "font-a"));
    EXPECT_TRUE(system().registered().empty());
    EXPECT_FALSE(fs::exists(paths().staged_folder("font-a")));
    // A font without a working folder: nothing to do.
    ASSERT_TRUE(unregister_font(app(), "font-a"));
    // Four removals came from registering again and four from the first unregister_font, two per
    // file each time. The second unregister_font added none.
    EXPECT_EQ(system().remove_calls(), 8u);
}

TEST_F(Registration, RegisterFontRefusesIncompleteFontsWithoutChangingAnything)
{
    // A free file without its row cannot be registered.
    ASSERT_TRUE(write_atomic(paths().free_file("no-row", 0), "x"));
    auto no_row = register_font(app(), "no-row", FontSource::Free);
    ASSERT_FALSE(no_row);
    EXPECT_EQ(no_row.error(), api::ServiceError::server_error(incomplete));

    store_free_font("gone", 2);
    fs::remove(paths().free_file("gone", 1));
    // File 0 is still there, but one missing file refuses the whole font.
    EXPECT_EQ(register_font(app(), "gone", FontSource::Free).error(), api::ServiceError::server_error(incomplete));

    // A member font with no session and no remembered user.
    {
        // The block ends the database lock before register_font is called.
        auto db = app().state.db().lock();
        ASSERT_TRUE(record_stored_file(*db, "member", 0, "M.ttf", 1, 1));
    }
    // This font has a row but no stored file, yet the answer is unauthorized and not incomplete:
    // the missing user takes precedence.
    EXPECT_EQ(register_font(app(), "member", FontSource::Sub).error(), api::ServiceError::unauthorized());
    EXPECT_EQ(system().add_calls(), 0u);
    // No working copy remains from any of the three attempts, not even of the file of "gone" that
    // was present.
    EXPECT_FALSE(fs::exists(paths().staged_root()));
}

TEST_F(Registration, MemberFontsAreRegisteredFromTheRememberedUsersFolderWithoutASession)
{
    {
        auto db = app().state.db().lock();
        // The stored folder used below is "1b2c3d4e", the part of this id before its first dash.
        ASSERT_TRUE(db::kv_set(*db, db::keys::user_id, "1b2c3d4e-5f60-7081"));
        ASSERT_TRUE(record_stored_file(*db, "member", 0, "M.ttf", 5, 1));
    }
    ASSERT_TRUE(write_atomic(paths().stored_file("1b2c3d4e", "member", 0), "12345"));
    ASSERT_TRUE(register_font(app(), "member", FontSource::Sub));
    EXPECT_EQ(system().registrations(paths().staged_file("member", 0)), 1);
}

TEST_F(Registration, UnregisterAllLeavesNeitherWorkingFolder)
{
    store_free_font("font-a", 2);
    ASSERT_TRUE(register_font(app(), "font-a", FontSource::Free));
    // What an earlier run left: a registered copy in the older working folder.
    auto old = paths().old_staged_root() / "font-b" / "font-b-0.gxw";
    ASSERT_TRUE(write_atomic(old, "old"));
    // Added behind SystemFonts' back, so registered_paths() does not know it. unregister_all can
    // only learn of it from the older folder on disk.
    ASSERT_EQ(system().add_file(old), 1);

    unregister_all(app());
    EXPECT_TRUE(system().registered().empty());
    EXPECT_TRUE(fonts().registered_paths().empty());
    EXPECT_FALSE(fs::exists(paths().staged_root()));
    EXPECT_FALSE(fs::exists(paths().old_staged_root()));
}

// The reverse of the leftover case: the file is gone from disk, so a walk through the folders
// would miss it and only the remembered paths still lead to it. unregister_all needs both sources.
TEST_F(Registration, UnregisterAllAlsoTakesOffRegisteredFilesThatAreGone)
{
    store_free_font("font-a", 1);
    ASSERT_TRUE(register_font(app(), "font-a", FontSource::Free));
    auto copy = paths().staged_file("font-a", 0);
    // Someone deleted the working folder behind the program's back.
    fs::remove_all(paths().staged_root());
    unregister_all(app());
    EXPECT_EQ(system().registrations(copy), 0);
    EXPECT_TRUE(fonts().registered_paths().empty());
}

// With no remembered paths and no working folders, the call must stay silent: no removal is tried
// and no announcement goes out.
TEST_F(Registration, UnregisterAllWithNothingThereDoesNothing)
{
    unregister_all(app());
    EXPECT_EQ(system().remove_calls(), 0u);
    EXPECT_EQ(system().announcements(), 0u);
}

} // namespace
} // namespace gx::fonts
