#pragma once

// Time texts the service writes and reads.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace devservice::detail {

/// IMF-fixdate, as in "Sun, 06 Nov 1994 08:49:37 GMT".
[[nodiscard]] std::string http_date(std::int64_t unix_time);
/// "2023-11-14T22:13:25Z".
[[nodiscard]] std::string utc_text(std::int64_t unix_time);
/// "2023-11-15T05:13:25+07:00" (Bangkok time), as the service writes "last_used_at".
[[nodiscard]] std::string bangkok_text(std::int64_t unix_time);
/// Reads exactly the form of `utc_text`; none for anything else or an impossible date.
[[nodiscard]] std::optional<std::int64_t> parse_utc_text(std::string_view text);

}  // namespace devservice::detail
