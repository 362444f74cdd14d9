/*
 * Splits a unix time into a day number and a second of the day, both rounded down, then prints the
 * date and clock parts in two steps.
 */
#include "queue/event_time.h"

#include "base/civil_date.h"

#include <cstdio>

namespace gx::queue {

std::string format_event_time(std::int64_t unix_seconds)
{
    const std::int64_t days = base::day_number(unix_seconds);
    // The remainder rounded towards minus infinity too; days * 86400 could overflow at the far ends.
    std::int64_t second_of_day = unix_seconds % base::seconds_per_day;
    // For -1 the remainder is -1 and becomes 86399, so the result is 1969-12-31T23:59:59Z.
    if (second_of_day < 0)
        second_of_day += base::seconds_per_day;
    const base::CivilDate date = base::civil_from_days(days);
    const auto hour = static_cast<int>(second_of_day / 3600);
    const auto minute = static_cast<int>(second_of_day / 60 % 60);
    const auto second = static_cast<int>(second_of_day % 60);

    char text[64];
    // The minus sign stands outside the padded number because %04 would count it as a digit: year
    // -5 gives "-0005", not "-005".
    const char* year_format = date.year < 0 ? "-%04lld" : "%04lld";
    const long long year_digits = date.year < 0 ? -static_cast<long long>(date.year) : date.year;
    int length = std::snprintf(text, sizeof text, year_format, year_digits);
    length += std::snprintf(text + length, sizeof text - static_cast<std::size_t>(length),
                            "-%02u-%02uT%02d:%02d:%02dZ", date.month, date.day, hour, minute, second);
    return std::string(text, static_cast<std::size_t>(length));
}

} // namespace gx::queue
