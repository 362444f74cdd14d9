// How the font system's answers become what a row says: styles, files read otherwise,
// and a same-named font from elsewhere.

#include "fonts/readiness.h"

#include <gtest/gtest.h>

namespace gx::fonts {
namespace {

using platform::FontFace;
using platform::SameNamedFamily;

// Feeds judge_readiness hand-made answers, so no font system is needed, and checks its three
// results: the number of distinct styles, the problem lines and the clash text. Copies and offered
// faces are parallel lists: the faces at position i are those read from copy i, so both must keep
// the same order. The names decide whether a face belongs to the font, and the last argument maps
// a family to what else on the machine carries it.
FontFace face(std::string family, std::string style, int weight, bool italic = false)
{
    return {{std::move(family)}, std::move(style), weight, italic};
}

// A face matching either of the two names belongs to the font.
const LibraryNames garuda{"Garuda", "ครุฑ"};
// Each entry pairs a path with a file name; the file name is what the problem lines show.
const std::vector<RegisteredCopy> four_files{
    {"a", "Garuda.ttf"}, {"b", "Garuda-Bold.ttf"}, {"c", "Garuda-Oblique.ttf"}, {"d", "Garuda-BoldOblique.ttf"}};
// One inner list per entry of four_files, in the same order. The four styles differ, so they count
// as 4.
const std::vector<std::vector<FontFace>> four_styles{{face("Garuda", "Regular", 400)},
                                                     {face("Garuda", "Bold", 700)},
                                                     {face("Garuda", "Oblique", 400, true)},
                                                     {face("Garuda", "Bold Oblique", 700, true)}};

TEST(Readiness, CountsTheStylesOfferedAndClaimsNothingElseWhenAllIsWell)
{
    // A default SameNamedFamily lists no other files, so the family being asked about does not
    // make a clash by itself.
    auto ready = judge_readiness(garuda, four_files, four_styles, {{"Garuda", SameNamedFamily{}}});
    EXPECT_EQ(ready.styles, 4u);
    EXPECT_TRUE(ready.problems.empty());
    EXPECT_FALSE(ready.clash);
}

TEST(Readiness, TheSameStyleInTwoFilesCountsOnceAndFamiliesMatchLooselyOrInThai)
{
    const std::vector<RegisteredCopy> copies{{"a", "One.ttf"}, {"b", "Two.ttf"}};
    // "garuda" matches despite its case and "ครุฑ" matches the second name, so neither file is a
    // problem. "Regular" and "regular" are one style, so the count is 1, not 2.
    const std::vector<std::vector<FontFace>> offered{{face("garuda", "Regular", 400)}, {face("ครุฑ", "regular", 400)}};
    auto ready = judge_readiness(garuda, copies, offered, {});
    EXPECT_EQ(ready.styles, 1u);
    EXPECT_TRUE(ready.problems.empty());
}

TEST(Readiness, FilesReadAsAnotherFamilyOrNotAtAllAreNamed)
{
    const std::vector<RegisteredCopy> copies{{"a", "Garuda.ttf"}, {"b", "Loma.ttf"}, {"c", "broken.ttf"}};
    // The empty third list stands for a file the font system could not read. It adds no style but
    // does add a problem line, and the lines follow the order of the copies.
    const std::vector<std::vector<FontFace>> offered{{face("Garuda", "Regular", 400)}, {face("Loma", "Regular", 400)}, {}};
    auto ready = judge_readiness(garuda, copies, offered, {});
    // Loma's Regular is a style of its own, under its own name.
    EXPECT_EQ(ready.styles, 2u);
    ASSERT_EQ(ready.problems.size(), 2u);
    EXPECT_EQ(ready.problems[0], "ไฟล์ Loma.ttf ถูกอ่านเป็นฟอนต์ชื่อ “Loma” ไม่ใช่ “Garuda”");
    EXPECT_EQ(ready.problems[1], "ระบบฟอนต์อ่านไฟล์ broken.ttf ไม่ได้ โปรแกรมอื่นจะไม่เห็นไฟล์นี้");
}

TEST(Readiness, AClashSaysWhereTheOtherFontIsAndWhichOneProgramsGet)
{
    // Two other files exist and the second is the one picked. The text must name that one rather
    // than the first in the list.
    SameNamedFamily system_wins{{"/usr/share/fonts/a/Garuda.ttf", "/usr/share/fonts/b/Garuda.ttf"},
                                "/usr/share/fonts/b/Garuda.ttf", false};
    EXPECT_EQ(judge_readiness(garuda, four_files, four_styles, {{"Garuda", system_wins}}).clash,
              "มีฟอนต์ชื่อเดียวกันในเครื่องอยู่แล้ว: “Garuda” ที่ /usr/share/fonts/b/Garuda.ttf "
              "โปรแกรมอื่นจะเลือกใช้ตัวที่มีอยู่เดิม");

    // With the picked file marked as the program's own, the ending must say that programs get the
    // glyphix font.
    SameNamedFamily ours_win{{"/usr/share/fonts/a/Garuda.ttf"}, "/home/m/.local/share/fonts/x/Garuda.ttf", true};
    EXPECT_EQ(judge_readiness(garuda, four_files, four_styles, {{"Garuda", ours_win}}).clash,
              "มีฟอนต์ชื่อเดียวกันในเครื่องอยู่แล้ว: “Garuda” ที่ /usr/share/fonts/a "
              "โปรแกรมอื่นจะเลือกใช้ตัวจาก glyphix");
}

} // namespace
} // namespace gx::fonts
