// libFuzzer target for the service timestamp parser: no input may crash it, and an
// accepted time must be the UTC reading of its first 19 characters shifted by at most
// the largest zone offset that two digit pairs can write.

#include "library/last_used_at.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto parsed = gx::library::parse_last_used_at(text);
    if (!parsed)
        return 0;
    if (text.size() < 19)
        __builtin_trap();
    auto utc = gx::library::parse_last_used_at(std::string(text.substr(0, 19)) + "Z");
    if (!utc)
        __builtin_trap();
    const std::int64_t shift = *utc - *parsed;
    if (shift > 99 * 3600 + 99 * 60 || shift < -(99 * 3600 + 99 * 60))
        __builtin_trap();
    return 0;
}
