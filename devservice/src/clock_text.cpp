/*
 * Turns Unix seconds into calendar text and back with std::chrono arithmetic, independent of the
 * machine's time zone. The writers split the number through civil_of and print the fields at fixed
 * widths. The reader goes the other way: it checks the layout by position, reads the digits, and
 * adds days and time of day up to seconds. No state is kept between calls.
 */
#include "clock_text.h"

#include <array>
#include <chrono>
#include <cstdio>

namespace devservice::detail {
namespace {

struct Civil {
    int year;
    unsigned month, day, hour, minute, second, weekday;
};

Civil civil_of(std::int64_t unix_time) {
    using namespace std::chrono;
    const sys_seconds t{seconds{unix_time}};
    // Rounds down, not towards zero, so that times before 1970 work: -1 falls on 1969-12-31 and
    // leaves 23:59:59 as the time of day.
    const sys_days day = floor<days>(t);
    const year_month_day ymd{day};
    const hh_mm_ss hms{t - day};
    return {static_cast<int>(ymd.year()),
            static_cast<unsigned>(ymd.month()),
            static_cast<unsigned>(ymd.day()),
            static_cast<unsigned>(hms.hours().count()),
            static_cast<unsigned>(hms.minutes().count()),
            static_cast<unsigned>(hms.seconds().count()),
            weekday{day}.c_encoding()};
}

std::string iso(std::int64_t unix_time, const char* zone) {
    const Civil c = civil_of(unix_time);
    std::array<char, 40> text{};
    std::snprintf(text.data(), text.size(), "%04d-%02u-%02uT%02u:%02u:%02u%s", c.year, c.month, c.day, c.hour,
                  c.minute, c.second, zone);
    return text.data();
}

// Reads without a bounds check, so the caller must have made sure that at + count lies within the
// text.
std::optional<unsigned> digits(std::string_view text, std::size_t at, std::size_t count) {
    unsigned value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
        value = value * 10 + static_cast<unsigned>(text[i] - '0');
    }
    return value;
}

}  // namespace

std::string http_date(std::int64_t unix_time) {
    static constexpr std::array<const char*, 7> days{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr std::array<const char*, 12> months{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const Civil c = civil_of(unix_time);
    std::array<char, 40> text{};
    // The weekday counts from 0 for Sunday, as the table does; the month counts from 1, hence the
    // minus one.
    std::snprintf(text.data(), text.size(), "%s, %02u %s %04d %02u:%02u:%02u GMT", days[c.weekday], c.day,
                  months[c.month - 1], c.year, c.hour, c.minute, c.second);
    return text.data();
}

std::string utc_text(std::int64_t unix_time) { return iso(unix_time, "Z"); }

// Shifts the time by seven hours and prints it as if it were UTC; 20:00 UTC becomes 03:00 on the
// next day.
std::string bangkok_text(std::int64_t unix_time) { return iso(unix_time + 7 * 3600, "+07:00"); }

std::optional<std::int64_t> parse_utc_text(std::string_view text) {
    // The length is tested first, which makes the indexing here and in digits valid.
    if (text.size() != 20 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
        text[16] != ':' || text[19] != 'Z') {
        return std::nullopt;
    }
    const auto year = digits(text, 0, 4), month = digits(text, 5, 2), day = digits(text, 8, 2);
    const auto hour = digits(text, 11, 2), minute = digits(text, 14, 2), second = digits(text, 17, 2);
    if (!year || !month || !day || !hour || !minute || !second) return std::nullopt;
    if (*hour > 23 || *minute > 59 || *second > 59) return std::nullopt;
    using namespace std::chrono;
    const year_month_day ymd{std::chrono::year{static_cast<int>(*year)}, std::chrono::month{*month},
                             std::chrono::day{*day}};
    // Refuses dates the calendar lacks, such as 30 February or month 13.
    if (!ymd.ok()) return std::nullopt;
    const auto since_epoch = sys_days{ymd}.time_since_epoch();
    // For "1970-01-02T01:00:05Z" this is 86400 + 3600 + 5 = 90005.
    return duration_cast<seconds>(since_epoch).count() + *hour * 3600LL + *minute * 60LL + *second;
}

}  // namespace devservice::detail
