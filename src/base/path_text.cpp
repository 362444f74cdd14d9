/*
 * Text crosses unchanged byte for byte: u8string gives UTF-8 on every platform, and char8_t input
 * makes path read UTF-8.
 */
#include "base/path_text.h"

namespace gx::base {

std::string path_text(const std::filesystem::path& path)
{
    const std::u8string text = path.u8string();
    return {text.begin(), text.end()};
}

std::filesystem::path path_of(std::string_view utf8)
{
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

} // namespace gx::base
