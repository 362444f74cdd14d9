// Registration through real fontconfig, in XDG folders of the test's own: a separate
// fc-list process must see exactly what is registered, at once.

#include "fonts/font_store.h"
#include "fonts/fc_list.h"
#include "fonts/fontconfig_fixture.h"
#include "fonts/system_fonts.h"
#include "platform/linux/fontconfig_font_system.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>

namespace gx::platform {
namespace {

namespace fs = std::filesystem;
using testing::fc_list;
using testing::XdgFolders;

// Drives the fixture's two layers against files on disk. Some tests go through `fonts`, whose
// register and unregister calls are enough for fc-list to notice; others call `system` directly
// and then call announce_change before they ask. The evidence is the link folder: listed() looks
// for its path in fc-list's output, and some tests also inspect the folder itself. Each test
// builds a fresh fixture, so it starts with nothing registered.
constexpr const char* png_refused =
    "เปิดใช้ฟอนต์ไม่สำเร็จ: fontconfig ไม่รับไฟล์ฟอนต์นี้ — ไฟล์อาจเสียหรือถูกโปรแกรมอื่นถืออยู่ (1 ไฟล์ · ล้ม 1)";

TEST_F(Fontconfig, ARealThaiFontIsSeenByANewFcListAndGoneAfterRemoval)
{
    auto copy = working_copy("font-0.gxw");
    ASSERT_FALSE(listed());
    ASSERT_TRUE(fonts.register_paths({copy}));
    auto seen = fc_list(xdg);
    auto line = seen.find(system.link_folder().string());
    ASSERT_NE(line, std::string::npos) << seen;
    // The search starts at the link folder's path, so a Garuda listed earlier from a system folder
    // cannot satisfy it.
    EXPECT_NE(seen.find("Garuda", line), std::string::npos);

    // A real file in the scanned folder, not a symbolic link to the working copy.
    fs::path link;
    for (const auto& entry : fs::recursive_directory_iterator(system.link_folder()))
        if (!entry.is_directory())
            link = entry.path();
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(link)));
    // A regular file that is also the same file as the copy must be a hard link: neither a
    // symbolic link nor a second copy of the bytes passes both checks.
    EXPECT_TRUE(fs::equivalent(link, copy));

    ASSERT_TRUE(fonts.unregister_paths({copy}));
    EXPECT_FALSE(listed());
    // is_empty throws on a missing path, so the folder itself has to outlive its last font.
    EXPECT_TRUE(fs::is_empty(system.link_folder()));
}

TEST_F(Fontconfig, APngNamedLikeAFontIsRefusedWithTheFailureText)
{
    auto png = folder.path() / "app" / ".staged" / "font" / "font-0.gxw";
    // The explicit length matters: without it the string would end at the first NUL and hold only
    // 8 of the 33 bytes.
    std::string bytes("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x01\0\0\0\x01\x08\x06\0\0\0\x1f\x15\xc4\x89", 33);
    ASSERT_TRUE(fonts::write_atomic(png, bytes));
    auto refused = fonts.register_paths({png});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), png_refused);
    // A refused registration may leave the link folder uncreated or empty, hence the exists()
    // guard before is_empty.
    EXPECT_FALSE(fs::exists(system.link_folder()) && !fs::is_empty(system.link_folder()));
    EXPECT_FALSE(listed());
}

TEST_F(Fontconfig, QuickOnAndOffIsSeenRightByEveryFreshFcList)
{
    auto copy = working_copy("font-0.gxw");
    for (int round = 0; round < 5; ++round) {
        ASSERT_TRUE(fonts.register_paths({copy}));
        EXPECT_TRUE(listed()) << "round " << round;
        ASSERT_TRUE(fonts.unregister_paths({copy}));
        EXPECT_FALSE(listed()) << "round " << round;
    }
    // Changes within the same instant, with nothing reading in between.
    for (int round = 0; round < 5; ++round) {
        ASSERT_TRUE(fonts.register_paths({copy}));
        ASSERT_TRUE(fonts.unregister_paths({copy}));
    }
    EXPECT_FALSE(listed());
    // The silent rounds end switched off. This last registration must still show, so a stale
    // answer fails the test in either direction.
    ASSERT_TRUE(fonts.register_paths({copy}));
    EXPECT_TRUE(listed());
}

// Registrations of one path are counted: two adds make 2, the first removal leaves 1 and the font
// stays listed, the second leaves 0, and a third returns false because nothing is left to take.
TEST_F(Fontconfig, RepeatedAddsNeedAsManyRemovals)
{
    auto copy = working_copy("font-0.gxw");
    EXPECT_GT(system.add_file(copy), 0);
    EXPECT_GT(system.add_file(copy), 0);
    EXPECT_TRUE(system.remove_file(copy));
    system.announce_change();
    EXPECT_TRUE(listed()) << "one registration is left";
    EXPECT_TRUE(system.remove_file(copy));
    EXPECT_FALSE(system.remove_file(copy));
    system.announce_change();
    EXPECT_FALSE(listed());
}

TEST_F(Fontconfig, WhatACrashedRunLeftIsTakenAwayByTheNextOne)
{
    auto copy = working_copy("font-0.gxw");
    {
        // Going out of scope takes nothing off, as the listed() check after the block proves. The
        // next instance shares only the folder with this one, so it must learn of the registration
        // from disk; one removal succeeds and the second finds nothing.
        FontconfigFontSystem crashed(xdg.fonts_folder());
        ASSERT_GT(crashed.add_file(copy), 0);
        crashed.announce_change();
    }
    ASSERT_TRUE(listed());
    FontconfigFontSystem next(xdg.fonts_folder());
    EXPECT_TRUE(next.remove_file(copy));
    EXPECT_FALSE(next.remove_file(copy));
    next.announce_change();
    EXPECT_FALSE(listed());
}

TEST_F(Fontconfig, AMissingFileIsRefused)
{
    // add_file answers 0 for a refusal and a positive number for success.
    EXPECT_EQ(system.add_file(folder.path() / "nothing.gxw"), 0);
    EXPECT_FALSE(system.remove_file(folder.path() / "nothing.gxw"));
}

} // namespace
} // namespace gx::platform
