/*
 * Converts HTTP dates to Unix seconds and back. parse_http_date tries three text forms in turn;
 * each reader walks the text with its own Cursor and fills a Fields with what is written there.
 * The readers judge only the shape, and to_unix then decides whether the values name a real
 * moment, so range checks belong there. Formatting writes just the first of the three forms.
 */
#include "api/http_date.h"

#include "base/civil_date.h"

#include <array>
#include <cstdio>

// Uses only header-only project code: the fuzz target compiles this file on its own.

namespace gx::api {

namespace {

// The order matters here and in long_days: the index is compared with weekday_of, where Sunday is
// 0.
constexpr std::array<std::string_view, 7> short_days = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr std::array<std::string_view, 7> long_days = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                       "Thursday", "Friday", "Saturday"};
constexpr std::array<std::string_view, 12> months = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

using base::seconds_per_day;
// Starting at 1970 keeps parsed results from being negative; 9999 is the last year that fits four
// digits.
constexpr std::int64_t first_year = 1970;
constexpr std::int64_t last_year = 9999;

bool is_leap(std::int64_t year)
{
    // 2024 and 2000 are leap years, 1900 is not.
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int days_in_month(std::int64_t year, int month)
{
    static constexpr std::array<int, 12> lengths = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month == 2 && is_leap(year))
        return 29;
    // Needs a month from 1 to 12; anything else would index outside the table.
    return lengths[static_cast<std::size_t>(month - 1)];
}

/// 0 for Sunday.
int weekday_of(std::int64_t days)
{
    // Day 0, 1 January 1970, was a Thursday, hence the 4. The 7 keeps days before it in range: -1
    // gives (-1 + 7 + 4) % 7 = 3, a Wednesday.
    return static_cast<int>(((days % 7) + 7 + 4) % 7);
}

// The values as written, not yet checked. The month counts from 1, and a weekday left at -1
// matches no date, so to_unix refuses it.
struct Fields {
    int weekday = -1;
    std::int64_t year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

/// Reads the text from the front, one exact piece at a time.
class Cursor {
public:
    // Keeps a view, not a copy, so the text must outlive the cursor.
    explicit Cursor(std::string_view text) : rest_(text) {}

    bool literal(std::string_view piece)
    {
        // A mismatch leaves the position where it was, which lets one_of try one name after
        // another.
        if (!rest_.starts_with(piece))
            return false;
        rest_.remove_prefix(piece.size());
        return true;
    }

    /// Exactly `count` ASCII digits.
    std::optional<int> digits(std::size_t count)
    {
        // Nothing is consumed unless all the characters are digits. The callers ask for four at
        // most, so value cannot overflow.
        if (rest_.size() < count)
            return std::nullopt;
        int value = 0;
        for (std::size_t i = 0; i < count; ++i) {
            char c = rest_[i];
            if (c < '0' || c > '9')
                return std::nullopt;
            value = value * 10 + (c - '0');
        }
        rest_.remove_prefix(count);
        return value;
    }

    /// The index of the name that comes next, matched exactly.
    template<std::size_t N>
    std::optional<int> one_of(const std::array<std::string_view, N>& names)
    {
        // The first match wins, which is sound because no name in a table is the beginning of
        // another in the same table.
        for (std::size_t i = 0; i < N; ++i)
            if (literal(names[i]))
                return static_cast<int>(i);
        return std::nullopt;
    }

    [[nodiscard]] bool at_end() const { return rest_.empty(); }
    [[nodiscard]] std::string_view rest() const { return rest_; }

private:
    std::string_view rest_;
};

bool read_time(Cursor& in, Fields& out)
{
    auto hour = in.digits(2);
    if (!hour || !in.literal(":"))
        return false;
    auto minute = in.digits(2);
    if (!minute || !in.literal(":"))
        return false;
    auto second = in.digits(2);
    if (!second)
        return false;
    // Stored only once the whole time has been read. "99:99:99" passes here and is refused by
    // to_unix.
    out.hour = *hour;
    out.minute = *minute;
    out.second = *second;
    return true;
}

std::int64_t year_of(std::int64_t unix_seconds)
{
    // A clock set before 1970 is taken as 1970, which puts two-digit years in the 1900s at first.
    if (unix_seconds < 0)
        return first_year;
    return base::civil_from_days(base::day_number(unix_seconds)).year;
}

// Sun, 06 Nov 1994 08:49:37 GMT
std::optional<Fields> read_imf_fixdate(std::string_view text)
{
    Cursor in(text);
    Fields out;
    auto weekday = in.one_of(short_days);
    if (!weekday || !in.literal(", "))
        return std::nullopt;
    auto day = in.digits(2);
    if (!day || !in.literal(" "))
        return std::nullopt;
    auto month = in.one_of(months);
    if (!month || !in.literal(" "))
        return std::nullopt;
    auto year = in.digits(4);
    // Text after "GMT" makes the whole date invalid.
    if (!year || !in.literal(" ") || !read_time(in, out) || !in.literal(" GMT") || !in.at_end())
        return std::nullopt;
    out.weekday = *weekday;
    out.day = *day;
    out.month = *month + 1;
    out.year = *year;
    return out;
}

// Sunday, 06-Nov-94 08:49:37 GMT
std::optional<Fields> read_rfc850_date(std::string_view text, std::int64_t now_unix)
{
    Cursor in(text);
    Fields out;
    auto weekday = in.one_of(long_days);
    if (!weekday || !in.literal(", "))
        return std::nullopt;
    auto day = in.digits(2);
    if (!day || !in.literal("-"))
        return std::nullopt;
    auto month = in.one_of(months);
    if (!month || !in.literal("-"))
        return std::nullopt;
    auto two_digit_year = in.digits(2);
    if (!two_digit_year || !in.literal(" ") || !read_time(in, out) || !in.literal(" GMT") || !in.at_end())
        return std::nullopt;
    std::int64_t current_year = year_of(now_unix);
    // The century comes from the clock, and a year more than 50 ahead moves back by one. With a
    // clock in 2025, "94" becomes 2094, beyond 2075, and so 1994, while "30" stays 2030.
    std::int64_t year = current_year / 100 * 100 + *two_digit_year;
    if (year > current_year + 50)
        year -= 100;
    out.weekday = *weekday;
    out.day = *day;
    out.month = *month + 1;
    out.year = year;
    return out;
}

// Sun Nov  6 08:49:37 1994
std::optional<Fields> read_asctime_date(std::string_view text)
{
    Cursor in(text);
    Fields out;
    auto weekday = in.one_of(short_days);
    if (!weekday || !in.literal(" "))
        return std::nullopt;
    auto month = in.one_of(months);
    if (!month || !in.literal(" "))
        return std::nullopt;
    std::optional<int> day;
    // A one-digit day is padded with a second space: "Nov  6" takes this branch and reads one
    // digit, "Nov 16" takes the other and reads two.
    if (in.literal(" "))
        day = in.digits(1);
    else
        day = in.digits(2);
    if (!day || !in.literal(" ") || !read_time(in, out) || !in.literal(" "))
        return std::nullopt;
    auto year = in.digits(4);
    if (!year || !in.at_end())
        return std::nullopt;
    out.weekday = *weekday;
    out.day = *day;
    out.month = *month + 1;
    out.year = *year;
    return out;
}

std::optional<std::int64_t> to_unix(const Fields& date)
{
    if (date.year < first_year || date.year > last_year)
        return std::nullopt;
    // The month is tested first, so that days_in_month is never called with one outside its table.
    if (date.month < 1 || date.month > 12 || date.day < 1 || date.day > days_in_month(date.year, date.month))
        return std::nullopt;
    // A leap second written as 60 is refused too.
    if (date.hour > 23 || date.minute > 59 || date.second > 59)
        return std::nullopt;
    std::int64_t days = base::days_from_civil(
        {date.year, static_cast<unsigned>(date.month), static_cast<unsigned>(date.day)});
    // The weekday must agree with the date: 6 November 1994 was a Sunday, so "Sun, 07 Nov 1994" is
    // refused.
    if (weekday_of(days) != date.weekday)
        return std::nullopt;
    // One minute into 2 January 1970 is 1 * 86400 + 60 = 86460.
    return days * seconds_per_day + date.hour * 3600 + date.minute * 60 + date.second;
}

} // namespace

std::optional<std::int64_t> parse_http_date(std::string_view text, std::int64_t now_unix)
{
    // A text can fit only one form, since they differ right after the day name. Only a wrong shape
    // leads to the next reader; a well-shaped but impossible date fails in to_unix.
    std::optional<Fields> fields = read_imf_fixdate(text);
    if (!fields)
        fields = read_rfc850_date(text, now_unix);
    if (!fields)
        fields = read_asctime_date(text);
    if (!fields)
        return std::nullopt;
    return to_unix(*fields);
}

std::optional<std::string> format_imf_fixdate(std::int64_t unix_seconds)
{
    if (unix_seconds < 0)
        return std::nullopt;
    // Negative times are gone by now, so division and remainder split cleanly: 86460 gives day 1
    // and 60 seconds.
    std::int64_t days = unix_seconds / seconds_per_day;
    std::int64_t in_day = unix_seconds % seconds_per_day;
    base::CivilDate date = base::civil_from_days(days);
    // A five-digit year would break the fixed width of the form.
    if (date.year > last_year)
        return std::nullopt;
    char buffer[40];
    // The text is 29 characters long and fits with its terminator. Passing data() to %s works
    // because the table entries view whole string literals, which end in a null character.
    std::snprintf(buffer, sizeof buffer, "%s, %02u %s %04d %02d:%02d:%02d GMT",
                  short_days[static_cast<std::size_t>(weekday_of(days))].data(), date.day,
                  months[static_cast<std::size_t>(date.month - 1)].data(), static_cast<int>(date.year),
                  static_cast<int>(in_day / 3600), static_cast<int>(in_day % 3600 / 60), static_cast<int>(in_day % 60));
    return std::string(buffer);
}

} // namespace gx::api
