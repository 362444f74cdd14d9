#include "queue/event_time.h"

#include <cstdio>
#include <limits>

namespace gx::queue {

namespace {
constexpr std::int64_t seconds_per_day = 86'400;

// Floor division: C++ division rounds towards zero, which puts negative times on the wrong day.
std::int64_t floor_div(std::int64_t a, std::int64_t b)
{
    std::int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}
} // namespace

std::int64_t day_number(std::int64_t unix_seconds)
{
    return floor_div(unix_seconds, seconds_per_day);
}

CivilDate civil_from_days(std::int64_t days)
{
    // Counts in 400-year cycles of 146097 days that start on 0000-03-01, so the leap day
    // is the last day of each counted year and needs no special case.
    constexpr std::int64_t days_per_cycle = 146'097;
    constexpr std::int64_t days_from_0000_03_01_to_1970 = 719'468;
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

std::string format_event_time(std::int64_t unix_seconds)
{
    const std::int64_t days = day_number(unix_seconds);
    // The remainder rounded towards minus infinity too; days * 86400 could overflow at the far ends.
    std::int64_t second_of_day = unix_seconds % seconds_per_day;
    if (second_of_day < 0)
        second_of_day += seconds_per_day;
    const CivilDate date = civil_from_days(days);
    const auto hour = static_cast<int>(second_of_day / 3600);
    const auto minute = static_cast<int>(second_of_day / 60 % 60);
    const auto second = static_cast<int>(second_of_day % 60);

    char text[64];
    const char* year_format = date.year < 0 ? "-%04lld" : "%04lld";
    const long long year_digits = date.year < 0 ? -static_cast<long long>(date.year) : date.year;
    int length = std::snprintf(text, sizeof text, year_format, year_digits);
    length += std::snprintf(text + length, sizeof text - static_cast<std::size_t>(length),
                            "-%02u-%02uT%02d:%02d:%02dZ", date.month, date.day, hour, minute, second);
    return std::string(text, static_cast<std::size_t>(length));
}

std::int64_t saturating_add(std::int64_t a, std::int64_t b)
{
    constexpr auto max = std::numeric_limits<std::int64_t>::max();
    constexpr auto min = std::numeric_limits<std::int64_t>::min();
    if (b > 0 && a > max - b)
        return max;
    if (b < 0 && a < min - b)
        return min;
    return a + b;
}

std::int64_t saturating_sub(std::int64_t a, std::int64_t b)
{
    constexpr auto max = std::numeric_limits<std::int64_t>::max();
    constexpr auto min = std::numeric_limits<std::int64_t>::min();
    if (b < 0 && a > max + b)
        return max;
    if (b > 0 && a < min + b)
        return min;
    return a - b;
}

} // namespace gx::queue
