#pragma once

#include <optional>
#include <string_view>

namespace gx::platform::windows {

/// One file of the page, compiled into glyphix.exe as a resource; the bytes stay in the
/// loaded image for the life of the process.
struct PageFile {
    std::string_view bytes;
    std::string_view content_type;
};

/// The file of the page at `path` (an address path such as "/app.js"; "/" is the index).
[[nodiscard]] std::optional<PageFile> page_file(std::string_view path);

/// The page's bridge to the shell, run before the page's own scripts.
[[nodiscard]] std::string_view page_bridge_script();

} // namespace gx::platform::windows
