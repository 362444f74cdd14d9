/*
 * Turns a timestamp such as "2024-01-01T07:00:00+07:00" into unix seconds. The fields are read at
 * fixed offsets and checked against the calendar, then the zone offset is taken off; a missing
 * field or a value out of range gives none.
 */
#include "library/last_used_at.h"

#include "base/civil_date.h"

namespace gx::library {

namespace {

/// The number written by `count` ASCII digits at `offset`, or none.
std::optional<int> digits_at(std::string_view text, std::size_t offset, std::size_t count)
{
    // The offset is compared first because the unsigned subtraction would wrap for a text shorter
    // than it.
    if (offset > text.size() || text.size() - offset < count)
        return std::nullopt;
    int value = 0;
    for (std::size_t i = offset; i < offset + count; ++i) {
        char c = text[i];
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

bool is_leap_year(std::int64_t year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// The month indexes the table, so it must be 1 to 12; the caller tests that earlier in the same
// condition.
unsigned days_in_month(std::int64_t year, unsigned month)
{
    constexpr unsigned days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && is_leap_year(year) ? 29 : days[month - 1];
}

/// Seconds east of UTC written after the seconds, 0 for "Z" or nothing; none when malformed.
std::optional<std::int64_t> zone_offset(std::string_view text)
{
    // The zone can start at 19, right after the seconds; a fraction is skipped, so ".999" does not
    // round up.
    std::size_t at = 19;
    if (text.size() >= 20 && text[19] == '.') {
        at = 20;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9')
            ++at;
    }
    if (at >= text.size() || (text[at] != '+' && text[at] != '-'))
        return 0;
    // The minutes start three places after the hours, leaving room for the colon: "+07:00" gives 7
    // * 3600 = 25200.
    auto hours = digits_at(text, at + 1, 2);
    auto minutes = digits_at(text, at + 4, 2);
    if (!hours || !minutes)
        return std::nullopt;
    std::int64_t seconds = *hours * 3600 + *minutes * 60;
    return text[at] == '-' ? -seconds : seconds;
}

} // namespace

std::optional<std::int64_t> parse_last_used_at(std::string_view text)
{
    auto year = digits_at(text, 0, 4);
    auto month = digits_at(text, 5, 2);
    auto day = digits_at(text, 8, 2);
    auto hour = digits_at(text, 11, 2);
    auto minute = digits_at(text, 14, 2);
    auto second = digits_at(text, 17, 2);
    if (!year || !month || !day || !hour || !minute || !second)
        return std::nullopt;
    // A calendar that does not exist would otherwise roll over into a plausible but wrong time.
    if (*month < 1 || *month > 12 || *day < 1 || static_cast<unsigned>(*day) > days_in_month(*year, *month) ||
        *hour > 23 || *minute > 59 || *second > 60)
        return std::nullopt;
    auto offset = zone_offset(text);
    if (!offset)
        return std::nullopt;
    const std::int64_t days =
        base::days_from_civil({*year, static_cast<unsigned>(*month), static_cast<unsigned>(*day)});
    // Local time east of UTC is ahead, so the offset is subtracted: 07:00 at +07:00 is 25200 -
    // 25200, midnight UTC.
    return days * base::seconds_per_day + *hour * 3600 + *minute * 60 + *second - *offset;
}

} // namespace gx::library
