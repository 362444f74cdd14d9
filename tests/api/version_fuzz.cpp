// libFuzzer target for the version parser: no input may crash it, and every version it
// accepts must read back the same from its plain "major.minor.patch" form.

#include "api/version.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto version = gx::api::parse_version(text);
    if (!version)
        return 0;
    auto plain = std::to_string(version->major) + "." + std::to_string(version->minor) + "." +
                 std::to_string(version->patch);
    if (gx::api::parse_version(plain) != version)
        __builtin_trap();
    return 0;
}
