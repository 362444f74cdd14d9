// What a fresh fontconfig offers after registration, which same-named font a program is
// given, and what a font file itself holds: real fonts, XDG folders of the test's own.

#include "fonts/fontconfig_fixture.h"
#include "fonts/script_coverage.h"
#include "support/renamed_font.h"

#include <algorithm>

namespace gx::platform {
namespace {

// Puts three questions to the font system: offered_faces tells which faces each given path
// contributes, same_named tells where else a family lives and which file a program would get, and
// read_file looks into a file without any registration. For the first two, the fonts under test
// are registered through `fonts` beforehand. The sources are Thai fonts installed under
// /usr/share/fonts, and a renamed copy stands in where a family must exist nowhere else.
constexpr const char* noto_sans_thai = "/usr/share/fonts/truetype/noto/NotoSansThai-Regular.ttf";

// True when at least one face carries the name among its families. The comparison is exact,
// including case, and an empty face list gives false.
bool gives_family(const std::vector<FontFace>& faces, const std::string& family)
{
    return std::ranges::any_of(faces, [&](const FontFace& face) {
        return std::ranges::find(face.families, family) != face.families.end();
    });
}

TEST_F(Fontconfig, ARegisteredFileIsOfferedWithItsStyleAndAnUnregisteredOneIsNot)
{
    auto regular = working_copy("font-0.gxw");
    auto bold = working_copy("font-1.gxw", "/usr/share/fonts/truetype/tlwg/Garuda-BoldOblique.ttf");
    // Holds the same bytes as `regular`, so only the missing registration can explain its empty
    // answer below.
    auto never_registered = working_copy("font-2.gxw");
    ASSERT_TRUE(fonts.register_paths({regular, bold}));

    // The answer has one list per path asked, in the order asked, and a path that is not offered
    // keeps its place with an empty list.
    auto offered = system.offered_faces({regular, bold, never_registered});
    ASSERT_TRUE(offered);
    ASSERT_EQ(offered->size(), 3u);
    ASSERT_EQ((*offered)[0].size(), 1u);
    EXPECT_TRUE(gives_family((*offered)[0], "Garuda"));
    // Weights use the scale where regular is 400 and bold 700, not fontconfig's own, where they
    // are 80 and 200.
    EXPECT_EQ((*offered)[0][0].weight, 400);
    EXPECT_FALSE((*offered)[0][0].italic);
    ASSERT_EQ((*offered)[1].size(), 1u);
    EXPECT_EQ((*offered)[1][0].style, "Bold Oblique");
    EXPECT_EQ((*offered)[1][0].weight, 700);
    // An oblique face counts as italic too.
    EXPECT_TRUE((*offered)[1][0].italic);
    EXPECT_TRUE((*offered)[2].empty());

    // Once taken off, a fresh look finds nothing of it.
    ASSERT_TRUE(fonts.unregister_paths({regular, bold}));
    // Asking about a file that is no longer registered is no error: the call succeeds and the list
    // is empty.
    offered = system.offered_faces({regular});
    ASSERT_TRUE(offered);
    EXPECT_TRUE((*offered)[0].empty());
}

TEST_F(Fontconfig, ASystemFontOfTheSameNameIsFoundAndTheProgramsChoiceNamed)
{
    ASSERT_TRUE(fonts.register_paths({working_copy("font-0.gxw")}));
    auto same = system.same_named("Garuda");
    ASSERT_TRUE(same);
    ASSERT_FALSE(same->elsewhere.empty());
    EXPECT_TRUE(std::ranges::find(same->elsewhere, std::filesystem::path(garuda)) != same->elsewhere.end());
    // The program's own copy is never counted as elsewhere.
    for (const auto& file : same->elsewhere)
        EXPECT_FALSE(file.string().starts_with(system.link_folder().string())) << file;
    ASSERT_TRUE(same->picked);
    // Which of the two Garudas wins is left to the machine's fontconfig, so the test only demands
    // that the flag agrees with the path that was picked.
    EXPECT_EQ(same->picked_is_own, same->picked->string().starts_with(system.link_folder().string()));
}

TEST_F(Fontconfig, AFamilyNoOtherFontHasIsNoClashAndIsWhatProgramsGet)
{
    auto renamed = folder.path() / "renamed" / "font.ttf";
    // The installed Garuda would count as a clash, so the font gets a family name of its own
    // before it is copied and registered.
    ASSERT_TRUE(gx::testing::write_renamed_font(garuda, renamed, "Glyphix Test Sans"));
    auto copy = working_copy("font-0.gxw", renamed.c_str());
    ASSERT_TRUE(fonts.register_paths({copy}));

    auto same = system.same_named("Glyphix Test Sans");
    ASSERT_TRUE(same);
    EXPECT_TRUE(same->elsewhere.empty());
    ASSERT_TRUE(same->picked);
    EXPECT_TRUE(same->picked_is_own);

    // A name nothing has: no clash, and no file a program would be given by it.
    auto nothing = system.same_named("No Such Family 7f3a");
    ASSERT_TRUE(nothing);
    EXPECT_TRUE(nothing->elsewhere.empty());
    // fontconfig normally substitutes some other font for an unknown name. same_named must not
    // report that substitute as the picked file.
    EXPECT_FALSE(nothing->picked);
}

TEST_F(Fontconfig, ReadingAFileGivesItsFacesAndCharacters)
{
    auto noto = system.read_file(noto_sans_thai);
    ASSERT_TRUE(noto);
    ASSERT_EQ(noto->faces.size(), 1u);
    EXPECT_TRUE(gives_family(noto->faces, "Noto Sans Thai"));
    EXPECT_EQ(noto->faces[0].style, "Regular");
    auto covers = fonts::script_coverage(noto->characters);
    EXPECT_TRUE(covers.thai);
    EXPECT_FALSE(covers.latin);
    // Missing characters come back one per string, in text order. The Thai word is covered and the
    // spaces are not reported, which leaves six entries.
    EXPECT_EQ(fonts::missing_characters(noto->characters, "ABC 123 สวัสดี"),
              (std::vector<std::string>{"A", "B", "C", "1", "2", "3"}));

    auto not_a_font = folder.path() / "notes.ttf";
    ASSERT_TRUE(fonts::write_atomic(not_a_font, "just words"));
    // The .ttf ending does not help: text content and a missing file both fail, instead of giving
    // a font without faces.
    EXPECT_FALSE(system.read_file(not_a_font));
    EXPECT_FALSE(system.read_file(folder.path() / "missing.ttf"));
}

} // namespace
} // namespace gx::platform
