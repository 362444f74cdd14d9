#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace gx::api {

/// Parses an HTTP-date in any of its three forms: IMF-fixdate
/// ("Sun, 06 Nov 1994 08:49:37 GMT"), the obsolete RFC 850 form
/// ("Sunday, 06-Nov-94 08:49:37 GMT") and the asctime form ("Sun Nov  6 08:49:37 1994").
/// Strict: exact separators and letter case, the weekday must agree with the date,
/// the year lies in 1970..9999, the day exists in its month, hour < 24, minute and
/// second < 60. No surrounding white space is accepted.
/// `now_unix` resolves the two-digit year of the RFC 850 form: a year that would lie
/// more than 50 years after the current year is taken from the century before.
/// Returns unix seconds, or none when the text is not such a date.
[[nodiscard]] std::optional<std::int64_t> parse_http_date(std::string_view text, std::int64_t now_unix);

/// The IMF-fixdate form of a unix time; none outside the years 1970..9999.
[[nodiscard]] std::optional<std::string> format_imf_fixdate(std::int64_t unix_seconds);

} // namespace gx::api
