// Registration through GDI (run under Wine, where a registered family is visible to the
// registering process only; on Windows every program sees it).

#include "fonts/script_coverage.h"
#include "platform/windows/gdi_font_system.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>

namespace gx::platform {
namespace {

namespace fs = std::filesystem;

// The Linux root is drive Z: under Wine.
const fs::path garuda = L"Z:/usr/share/fonts/truetype/tlwg/Garuda.ttf";

/// A copy of Garuda whose family is renamed "Glyphx" (the same length, in every encoding of
/// its name table), so the family is not already on the system as Garuda is.
fs::path renamed_copy(const fs::path& folder)
{
    std::ifstream in(garuda, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The name is replaced both as single bytes and as big-endian UTF-16. The explicit length of
    // 12 is needed because those strings contain NUL bytes, and a plain literal would end at the
    // first one.
    const std::pair<std::string, std::string> names[] = {
        {"Garuda", "Glyphx"},
        {std::string("\0G\0a\0r\0u\0d\0a", 12), std::string("\0G\0l\0y\0p\0h\0x", 12)},
    };
    // Both names have the same length, so no offset or length inside the font file changes. The
    // search resumes after each replacement.
    for (const auto& [from, to] : names)
        for (auto at = bytes.find(from); at != std::string::npos; at = bytes.find(from, at + to.size()))
            bytes.replace(at, from.size(), to);
    const fs::path copy = folder / L"Glyphx.ttf";
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // its path is handed on.
    std::ofstream(copy, std::ios::binary) << bytes;
    return copy;
}

// GDI calls this for each face it lists; found carries the address of the caller's counter.
// Returning nonzero keeps the enumeration going.
int CALLBACK count_face(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found)
{
    ++*reinterpret_cast<int*>(found);
    return 1;
}

/// Whether GDI lists the family (in this process).
bool family_listed(const wchar_t* family)
{
    HDC screen = GetDC(nullptr);
    LOGFONTW wanted{};
    wanted.lfCharSet = DEFAULT_CHARSET;
    // Copying at most LF_FACESIZE - 1 characters into the zeroed structure leaves a terminating
    // NUL even for a name that fills the field.
    wcsncpy(wanted.lfFaceName, family, LF_FACESIZE - 1);
    int found = 0;
    EnumFontFamiliesExW(screen, &wanted, count_face, reinterpret_cast<LPARAM>(&found), 0);
    ReleaseDC(nullptr, screen);
    return found > 0;
}

// GDI counts registrations of the same file. Two additions therefore need two removals: the family
// stays listed after the first, disappears after the second, and a third removal reports failure.
TEST(GdiFontSystem, AFileIsListedWhileRegisteredAndEachRemovalTakesOneRegistration)
{
    if (!fs::exists(garuda))
        GTEST_SKIP() << "needs fonts-tlwg-garuda";
    const fs::path folder = fs::temp_directory_path() / L"glyphix-gdi-registration";
    fs::create_directories(folder);
    const fs::path file = renamed_copy(folder);
    GdiFontSystem fonts;
    EXPECT_EQ(fonts.name(), "Windows");
    // The later checks prove nothing if the family is listed beforehand, so the test stops here in
    // that case.
    ASSERT_FALSE(family_listed(L"Glyphx"));

    EXPECT_GT(fonts.add_file(file), 0);
    EXPECT_GT(fonts.add_file(file), 0);
    fonts.announce_change();
    EXPECT_TRUE(family_listed(L"Glyphx"));

    EXPECT_TRUE(fonts.remove_file(file));
    EXPECT_TRUE(family_listed(L"Glyphx")) << "one registration is left";
    EXPECT_TRUE(fonts.remove_file(file));
    EXPECT_FALSE(fonts.remove_file(file)) << "none left to take";
    fonts.announce_change();
    EXPECT_FALSE(family_listed(L"Glyphx"));
    fs::remove_all(folder);
}

TEST(GdiFontSystem, RefusesWhatIsNotAFont)
{
    const fs::path folder = fs::temp_directory_path() / L"glyphix-gdi-test";
    fs::create_directories(folder);
    // The Thai file name takes the path through wide characters; the content is plain text, so it
    // has to be refused for what it holds, despite its extension.
    const fs::path text = folder / L"ไม่ใช่ฟอนต์.ttf";
    std::ofstream(text) << "not a font";

    GdiFontSystem fonts;
    // Zero means nothing was added, for unreadable content and for a missing file alike. The
    // refused file leaves no registration behind, so removing it fails too.
    EXPECT_EQ(fonts.add_file(text), 0);
    EXPECT_EQ(fonts.add_file(folder / L"missing.ttf"), 0);
    EXPECT_FALSE(fonts.remove_file(text));
    fs::remove_all(folder);
}

// Reads files without registering them: faces, weight, slant and characters come from the file
// itself.
TEST(GdiFontSystem, AFileIsReadForItsFacesAndCharacters)
{
    const fs::path noto = L"Z:/usr/share/fonts/truetype/noto/NotoSansThai-Regular.ttf";
    if (!fs::exists(garuda) || !fs::exists(noto))
        GTEST_SKIP() << "needs fonts-tlwg-garuda and fonts-noto-core";
    GdiFontSystem fonts;
    ASSERT_TRUE(fonts.answers_questions());

    auto read = fonts.read_file(garuda);
    ASSERT_TRUE(read);
    ASSERT_EQ(read->faces.size(), 1u);
    EXPECT_EQ(read->faces[0].families.front(), "Garuda");
    EXPECT_EQ(read->faces[0].weight, 400);
    EXPECT_FALSE(read->faces[0].italic);
    EXPECT_EQ(fonts::script_coverage(read->characters), (fonts::ScriptCoverage{true, true, true}));

    auto thai_only = fonts.read_file(noto);
    ASSERT_TRUE(thai_only);
    // The missing characters come back one string each, in the order of the sample. The Thai
    // letters and the spaces are not reported.
    EXPECT_EQ(fonts::missing_characters(thai_only->characters, "ABC 123 สวัสดี"),
              (std::vector<std::string>{"A", "B", "C", "1", "2", "3"}));

    const fs::path folder = fs::temp_directory_path() / L"glyphix-gdi-reading";
    fs::create_directories(folder);
    // A file that is not a font and a file that does not exist both give no result, rather than
    // one with an empty list of faces.
    std::ofstream(folder / L"notes.ttf") << "not a font";
    EXPECT_FALSE(fonts.read_file(folder / L"notes.ttf"));
    EXPECT_FALSE(fonts.read_file(folder / L"missing.ttf"));
    fs::remove_all(folder);
}

TEST(GdiFontSystem, AFileIsOfferedOnlyWhileRegistered)
{
    if (!fs::exists(garuda))
        GTEST_SKIP() << "needs fonts-tlwg-garuda";
    const fs::path folder = fs::temp_directory_path() / L"glyphix-gdi-offered";
    fs::create_directories(folder);
    const fs::path file = renamed_copy(folder);
    GdiFontSystem fonts;

    // The answer holds one list of faces for each file asked about. A file that is not registered
    // gives an empty list within a successful answer, so the two are checked separately.
    auto before = fonts.offered_faces({file});
    ASSERT_TRUE(before);
    EXPECT_TRUE(before->at(0).empty());

    ASSERT_GT(fonts.add_file(file), 0);
    fonts.announce_change();
    auto during = fonts.offered_faces({file});
    ASSERT_TRUE(during);
    ASSERT_EQ(during->at(0).size(), 1u);
    // The family must be the renamed one, which shows that the answer is about this copy and not
    // about an installed Garuda.
    EXPECT_EQ(during->at(0)[0].families.front(), "Glyphx");

    EXPECT_TRUE(fonts.remove_file(file));
    fonts.announce_change();
    EXPECT_TRUE(fonts.offered_faces({file})->at(0).empty());
    fs::remove_all(folder);
}

} // namespace
} // namespace gx::platform
