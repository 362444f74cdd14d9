// libFuzzer target for the names that become parts of paths: whatever the service sends,
// a file name is one plain path component that stays inside its folder and reads the same
// when cleaned again, and a user folder key is at most 8 ASCII letters and digits.

#include "fonts/file_names.h"

#include <cstddef>
#include <cstdint>

namespace {
bool is_alnum(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view text(reinterpret_cast<const char*>(data), size);

    auto name = gx::fonts::sanitize_file_name(text);
    if (name.empty() || name.front() == '.' || name.back() == '.')
        __builtin_trap();
    for (char c : name)
        if (!is_alnum(c) && c != '-' && c != '.' && c != '_')
            __builtin_trap();
    if (name.size() > text.size() && name != "font.ttf")
        __builtin_trap();
    if (gx::fonts::sanitize_file_name(name) != name)
        __builtin_trap();

    auto key = gx::fonts::user_folder_key(text);
    if (key.size() > 8)
        __builtin_trap();
    for (char c : key)
        if (!is_alnum(c))
            __builtin_trap();
    return 0;
}
