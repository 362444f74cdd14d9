#pragma once

#include <cstdint>
#include <string>

namespace gx::queue {

/// A calendar date of the proleptic Gregorian calendar.
struct CivilDate {
    std::int64_t year = 1970;
    unsigned month = 1; ///< 1 to 12
    unsigned day = 1;   ///< 1 to 31

    friend bool operator==(const CivilDate&, const CivilDate&) = default;
};

/// Whole days since 1970-01-01, rounded towards minus infinity (so times before 1970 fall on the right day).
[[nodiscard]] std::int64_t day_number(std::int64_t unix_seconds);

/// The date of a day number. Valid for every day number `day_number` can produce.
[[nodiscard]] CivilDate civil_from_days(std::int64_t days);

/// An event time as the service reads it: "2023-11-14T22:13:25Z", UTC.
/// Years 0 to 9999 have four digits; a year outside them keeps all its digits (and its sign),
/// which the service refuses rather than misreads.
[[nodiscard]] std::string format_event_time(std::int64_t unix_seconds);

/// a + b, held at the ends of the 64-bit range instead of overflowing; stored times come from
/// a file, so a damaged row must not make the arithmetic undefined.
[[nodiscard]] std::int64_t saturating_add(std::int64_t a, std::int64_t b);
[[nodiscard]] std::int64_t saturating_sub(std::int64_t a, std::int64_t b);

} // namespace gx::queue
