/*
 * Runs the HTTP-date parser over a table of texts and checks that the formatter and the parser
 * agree. Each row gives the expected unix seconds, or nothing when the text must be refused. The
 * parser also takes the current time, as a date with a two-digit year needs it to find the
 * century. A last test feeds formatted times back into the parser and tries the values just
 * outside the formatter's range.
 */
#include "api/http_date.h"

#include <gtest/gtest.h>

namespace gx::api {
namespace {

// 2026-06-01: two-digit years up to "76" are this century, later ones the last.
constexpr std::int64_t now = 1'780'272'000;
constexpr std::int64_t example = 784'111'777; // Sun, 06 Nov 1994 08:49:37 GMT

struct DateCase {
    const char* name;
    const char* text;
    std::optional<std::int64_t> unix_seconds;
};

// A two-digit year is placed at most 50 years after `now`: 76 gives January 2076, still within
// that span, while 77 would be 2077 and falls back to 1977. The weekday is checked against the
// year so chosen, so "70" means 2070 and needs Wednesday, not the Thursday of 1970.
const DateCase date_cases[] = {
    {"imf_fixdate", "Sun, 06 Nov 1994 08:49:37 GMT", example},
    {"rfc850", "Sunday, 06-Nov-94 08:49:37 GMT", example},
    {"asctime", "Sun Nov  6 08:49:37 1994", example},
    {"asctime_two_digit_day", "Wed Nov 16 08:49:37 1994", 784'975'777},
    {"epoch", "Thu, 01 Jan 1970 00:00:00 GMT", 0},
    {"last_second", "Fri, 31 Dec 9999 23:59:59 GMT", 253'402'300'799},
    {"leap_day", "Thu, 29 Feb 2024 12:00:00 GMT", 1'709'208'000},
    {"rfc850_70_is_2070", "Wednesday, 01-Jan-70 00:00:00 GMT", 3'155'760'000},
    {"rfc850_70_weekday_of_1970_is_wrong", "Thursday, 01-Jan-70 00:00:00 GMT", std::nullopt},
    {"rfc850_76_is_this_century", "Wednesday, 01-Jan-76 00:00:00 GMT", 3'345'062'400},
    {"rfc850_77_is_the_last", "Saturday, 01-Jan-77 00:00:00 GMT", 220'924'800},
    // Wrong weekday, out of range, malformed.
    {"wrong_weekday", "Mon, 06 Nov 1994 08:49:37 GMT", std::nullopt},
    {"wrong_weekday_asctime", "Mon Nov  6 08:49:37 1994", std::nullopt},
    {"wrong_weekday_rfc850", "Monday, 06-Nov-94 08:49:37 GMT", std::nullopt},
    {"before_1970", "Wed, 31 Dec 1969 23:59:59 GMT", std::nullopt},
    {"hour_24", "Sun, 06 Nov 1994 24:00:00 GMT", std::nullopt},
    {"minute_60", "Sun, 06 Nov 1994 08:60:37 GMT", std::nullopt},
    {"leap_second", "Sun, 06 Nov 1994 08:49:60 GMT", std::nullopt},
    {"day_0", "Sat, 00 Nov 1994 08:49:37 GMT", std::nullopt},
    {"february_29_not_leap", "Sun, 29 Feb 2023 00:00:00 GMT", std::nullopt},
    {"february_29_century", "Thu, 29 Feb 2100 00:00:00 GMT", std::nullopt},
    {"november_31", "Thu, 31 Nov 1994 08:49:37 GMT", std::nullopt},
    {"month_lower_case", "Sun, 06 nov 1994 08:49:37 GMT", std::nullopt},
    {"weekday_upper_case", "SUN, 06 Nov 1994 08:49:37 GMT", std::nullopt},
    {"utc_instead_of_gmt", "Sun, 06 Nov 1994 08:49:37 UTC", std::nullopt},
    {"one_digit_day_in_imf", "Sun, 6 Nov 1994 08:49:37 GMT", std::nullopt},
    {"two_spaces", "Sun,  06 Nov 1994 08:49:37 GMT", std::nullopt},
    {"tab_separator", "Sun,\t06 Nov 1994 08:49:37 GMT", std::nullopt},
    {"trailing_text", "Sun, 06 Nov 1994 08:49:37 GMTX", std::nullopt},
    {"surrounding_space", " Sun, 06 Nov 1994 08:49:37 GMT", std::nullopt},
    {"five_digit_year", "Sun, 06 Nov 19940 08:49:37 GMT", std::nullopt},
    {"sign_in_number", "Sun, +6 Nov 1994 08:49:37 GMT", std::nullopt},
    {"short_weekday_in_rfc850", "Sun, 06-Nov-94 08:49:37 GMT", std::nullopt},
    {"asctime_with_gmt", "Sun Nov  6 08:49:37 1994 GMT", std::nullopt},
    {"asctime_one_space_one_digit", "Sun Nov 6 08:49:37 1994", std::nullopt},
    {"empty", "", std::nullopt},
    {"truncated", "Sun, 06 Nov 1994 08:49", std::nullopt},
};

class HttpDate : public ::testing::TestWithParam<DateCase> {};

TEST_P(HttpDate, Parses)
{
    // All rows share one fixed `now`, so the results do not depend on the day the test runs.
    EXPECT_EQ(parse_http_date(GetParam().text, now), GetParam().unix_seconds) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(Table, HttpDate, ::testing::ValuesIn(date_cases),
                         [](const auto& test_case) { return std::string(test_case.param.name); });

TEST(HttpDateFormat, RoundTripsThroughTheParser)
{
    // Covers both ends of the range, 0 and the last second of 9999, and two leap days: 951'782'400
    // is 29 February 2000, in a century year that is a leap year.
    for (std::int64_t t : {std::int64_t{0}, example, std::int64_t{951'782'400}, std::int64_t{1'709'208'000},
                           std::int64_t{253'402'300'799}}) {
        auto text = format_imf_fixdate(t);
        ASSERT_TRUE(text);
        EXPECT_EQ(parse_http_date(*text, now), t) << *text;
    }
    EXPECT_EQ(format_imf_fixdate(example), "Sun, 06 Nov 1994 08:49:37 GMT");
    EXPECT_FALSE(format_imf_fixdate(-1));
    // One second past the end of 9999, where the year would need a fifth digit.
    EXPECT_FALSE(format_imf_fixdate(253'402'300'800));
}

} // namespace
} // namespace gx::api
