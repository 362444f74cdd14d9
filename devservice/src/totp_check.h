#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace devservice::detail {

[[nodiscard]] std::string hotp(std::string_view key, std::uint64_t counter);
[[nodiscard]] std::uint64_t totp_step(std::int64_t unix_time);

/// True when `code` is the code of the step of `unix_time` or of either neighbouring step.
[[nodiscard]] inline bool totp_accepts(std::string_view key, std::string_view code, std::int64_t unix_time) {
    if (code.size() != 6) return false;
    const std::uint64_t step = totp_step(unix_time);
    for (std::uint64_t s = step == 0 ? 0 : step - 1; s <= step + 1; ++s) {
        if (hotp(key, s) == code) return true;
    }
    return false;
}

}  // namespace devservice::detail
