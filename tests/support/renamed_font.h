#pragma once

// A copy of a real font under a family name no system font has (through fontTools).

#include <cstdlib>
#include <filesystem>
#include <string>

namespace gx::testing {

/// Writes `dest` as `source` renamed to `family`; false when the copy could not be made.
inline bool write_renamed_font(const std::filesystem::path& source, const std::filesystem::path& dest,
                               const std::string& family)
{
    std::filesystem::create_directories(dest.parent_path());
    // Every argument is the test's own; single quotes keep the spaces of the family.
    std::string command = "/usr/bin/python3 '" GLYPHIX_TEST_SUPPORT_DIR "/rename_font_family.py' '" +
                          source.string() + "' '" + dest.string() + "' '" + family + "'";
    return std::system(command.c_str()) == 0 && std::filesystem::exists(dest);
}

} // namespace gx::testing
