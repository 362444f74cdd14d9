// Registration through GDI (run under Wine, where a registered family is visible to the
// registering process only; on Windows every program sees it).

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
    const std::pair<std::string, std::string> names[] = {
        {"Garuda", "Glyphx"},
        {std::string("\0G\0a\0r\0u\0d\0a", 12), std::string("\0G\0l\0y\0p\0h\0x", 12)},
    };
    for (const auto& [from, to] : names)
        for (auto at = bytes.find(from); at != std::string::npos; at = bytes.find(from, at + to.size()))
            bytes.replace(at, from.size(), to);
    const fs::path copy = folder / L"Glyphx.ttf";
    std::ofstream(copy, std::ios::binary) << bytes;
    return copy;
}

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
    wcsncpy(wanted.lfFaceName, family, LF_FACESIZE - 1);
    int found = 0;
    EnumFontFamiliesExW(screen, &wanted, count_face, reinterpret_cast<LPARAM>(&found), 0);
    ReleaseDC(nullptr, screen);
    return found > 0;
}

TEST(GdiFontSystem, AFileIsListedWhileRegisteredAndEachRemovalTakesOneRegistration)
{
    if (!fs::exists(garuda))
        GTEST_SKIP() << "needs fonts-tlwg-garuda";
    const fs::path folder = fs::temp_directory_path() / L"glyphix-gdi-registration";
    fs::create_directories(folder);
    const fs::path file = renamed_copy(folder);
    GdiFontSystem fonts;
    EXPECT_EQ(fonts.name(), "Windows");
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
    const fs::path text = folder / L"ไม่ใช่ฟอนต์.ttf";
    std::ofstream(text) << "not a font";

    GdiFontSystem fonts;
    EXPECT_EQ(fonts.add_file(text), 0);
    EXPECT_EQ(fonts.add_file(folder / L"missing.ttf"), 0);
    EXPECT_FALSE(fonts.remove_file(text));
    fs::remove_all(folder);
}

} // namespace
} // namespace gx::platform
