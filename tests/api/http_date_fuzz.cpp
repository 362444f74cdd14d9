// libFuzzer target for the HTTP-date parser: no input may crash it, and every date it
// accepts must lie in range and survive formatting and parsing again unchanged.

#include "api/http_date.h"

#include <cstddef>
#include <cstdint>

namespace {
constexpr std::int64_t now = 1'780'272'000;         // 2026-06-01
constexpr std::int64_t last_second = 253'402'300'799; // 9999-12-31 23:59:59
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto parsed = gx::api::parse_http_date(text, now);
    if (!parsed)
        return 0;
    if (*parsed < 0 || *parsed > last_second)
        __builtin_trap();
    for (char c : text)
        if (c < ' ' || c > '~')
            __builtin_trap();
    auto formatted = gx::api::format_imf_fixdate(*parsed);
    if (!formatted || gx::api::parse_http_date(*formatted, now) != parsed)
        __builtin_trap();
    return 0;
}
