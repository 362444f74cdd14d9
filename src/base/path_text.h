#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace gx::base {

// The program keeps text in UTF-8. std::filesystem converts a narrow string through the
// ANSI code page on Windows, which garbles a Thai user name in the data folder's path, so
// paths and their text cross over here only.

/// A path's text in UTF-8.
[[nodiscard]] std::string path_text(const std::filesystem::path& path);

/// A path from UTF-8 text.
[[nodiscard]] std::filesystem::path path_of(std::string_view utf8);

} // namespace gx::base
