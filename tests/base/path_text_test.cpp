#include "base/path_text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace gx::base {
namespace {

namespace fs = std::filesystem;

// A member's data folder under a Thai user name: the path must name the same file for
// the system's calls and come back as the same UTF-8 text.
TEST(PathText, ThaiTextNamesTheFileAndComesBackUnchanged)
{
    const std::string folder_name = "ผู้ใช้ ฟอนต์";
    const fs::path folder = fs::temp_directory_path() / path_of(folder_name);
    fs::create_directories(folder);
    const fs::path file = folder / path_of("ไฟล์.txt");
    std::ofstream(file) << "x";

    EXPECT_TRUE(fs::exists(file));
    EXPECT_EQ(path_text(file.filename()), "ไฟล์.txt");
    EXPECT_EQ(path_of(path_text(file)), file);
#ifdef _WIN32
    EXPECT_EQ(file.parent_path().filename().wstring(), L"ผู้ใช้ ฟอนต์");
#endif
    fs::remove_all(folder);
}

} // namespace
} // namespace gx::base
