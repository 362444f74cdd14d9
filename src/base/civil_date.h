#pragma once

#include <cstdint>

// Calendar arithmetic on the proleptic Gregorian calendar, for every date the program
// writes or reads (event times, HTTP dates, heartbeat days). Header-only so small
// stand-alone builds (the fuzz targets) need nothing else.

namespace gx::base {

struct CivilDate {
    std::int64_t year = 1970;
    unsigned month = 1; ///< 1 to 12
    unsigned day = 1;   ///< 1 to 31

    friend bool operator==(const CivilDate&, const CivilDate&) = default;
};

inline constexpr std::int64_t seconds_per_day = 86'400;

/// a / b rounded towards minus infinity (C++ rounds towards zero, which puts times
/// before 1970 on the wrong day).
[[nodiscard]] constexpr std::int64_t floor_div(std::int64_t a, std::int64_t b)
{
    std::int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

/// Whole days since 1970-01-01 of a unix time.
[[nodiscard]] constexpr std::int64_t day_number(std::int64_t unix_seconds)
{
    return floor_div(unix_seconds, seconds_per_day);
}

// Both conversions count in 400-year cycles of 146097 days that start on 0000-03-01,
// so the leap day is the last day of each counted year and needs no special case.
inline constexpr std::int64_t days_per_cycle = 146'097;
inline constexpr std::int64_t days_from_0000_03_01_to_1970 = 719'468;

/// The date of a day number (days since 1970-01-01, negative before).
[[nodiscard]] constexpr CivilDate civil_from_days(std::int64_t days)
{
    const std::int64_t shifted = days + days_from_0000_03_01_to_1970;
    const std::int64_t cycle = floor_div(shifted, days_per_cycle);
    const std::int64_t day_of_cycle = shifted - cycle * days_per_cycle; // 0 … 146096
    // Years within the cycle: a leap day every 4 years, none every 100, one again at 400.
    const std::int64_t year_of_cycle =
        (day_of_cycle - day_of_cycle / 1460 + day_of_cycle / 36524 - day_of_cycle / 146096) / 365; // 0 … 399
    const std::int64_t day_of_year =
        day_of_cycle - (365 * year_of_cycle + year_of_cycle / 4 - year_of_cycle / 100); // 0 … 365, from March 1
    // Months from March: 31, 30, 31, 30, 31, 31, 30, 31, 30, 31, 31, 29/28 follow the (153m + 2) / 5 pattern.
    const std::int64_t month_from_march = (5 * day_of_year + 2) / 153; // 0 … 11
    const auto day = static_cast<unsigned>(day_of_year - (153 * month_from_march + 2) / 5 + 1);
    const auto month = static_cast<unsigned>(month_from_march < 10 ? month_from_march + 3 : month_from_march - 9);
    const std::int64_t year = year_of_cycle + cycle * 400 + (month <= 2 ? 1 : 0);
    return {year, month, day};
}

/// The day number of a date; the inverse of `civil_from_days`.
[[nodiscard]] constexpr std::int64_t days_from_civil(const CivilDate& date)
{
    const std::int64_t year = date.year - (date.month <= 2 ? 1 : 0);
    const std::int64_t cycle = floor_div(year, 400);
    const std::int64_t year_of_cycle = year - cycle * 400;
    const std::int64_t month_from_march = date.month > 2 ? date.month - 3 : date.month + 9;
    const std::int64_t day_of_year = (153 * month_from_march + 2) / 5 + date.day - 1;
    const std::int64_t day_of_cycle = year_of_cycle * 365 + year_of_cycle / 4 - year_of_cycle / 100 + day_of_year;
    return cycle * days_per_cycle + day_of_cycle - days_from_0000_03_01_to_1970;
}

} // namespace gx::base
