#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace gx::library {

/// Unix seconds of a service timestamp such as "2026-03-01T09:30:00.123+07:00".
/// Digits are read at fixed places (year at 0, then month, day, hour, minute, second at
/// 5, 8, 11, 14, 17) without looking at the separators; a fraction after "." at 19 is
/// skipped; then "+hh?mm" or "-hh?mm" is a zone offset and anything else means UTC.
/// None when a digit pair is missing or not digits, or the date or time cannot exist.
[[nodiscard]] std::optional<std::int64_t> parse_last_used_at(std::string_view text);

} // namespace gx::library
