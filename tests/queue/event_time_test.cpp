#include "queue/event_time.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace gx::queue {
namespace {

struct TimeCase {
    std::int64_t unix_seconds;
    const char* text;
};

class EventTimeText : public ::testing::TestWithParam<TimeCase> {};

TEST_P(EventTimeText, IsUtcInTheServiceFormat)
{
    EXPECT_EQ(format_event_time(GetParam().unix_seconds), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Dates, EventTimeText,
    ::testing::Values(
        // A queued event at 1700000000 with a clock offset of 5.
        TimeCase{1'700'000'000 + 5, "2023-11-14T22:13:25Z"}, TimeCase{0, "1970-01-01T00:00:00Z"},
        TimeCase{-1, "1969-12-31T23:59:59Z"}, TimeCase{951'782'400, "2000-02-29T00:00:00Z"},
        TimeCase{951'868'800, "2000-03-01T00:00:00Z"},
        // 1900 and 2100 are not leap years: February ends on the 28th.
        TimeCase{-2'203'891'201, "1900-02-28T23:59:59Z"}, TimeCase{-2'203'891'200, "1900-03-01T00:00:00Z"},
        TimeCase{4'107'542'400, "2100-03-01T00:00:00Z"}, TimeCase{1'709'210'096, "2024-02-29T12:34:56Z"},
        TimeCase{-11'670'976'800, "1600-02-29T06:00:00Z"}, TimeCase{2'147'483'648, "2038-01-19T03:14:08Z"},
        TimeCase{253'402'300'799, "9999-12-31T23:59:59Z"}, TimeCase{-62'135'596'800, "0001-01-01T00:00:00Z"},
        TimeCase{-62'162'121'600, "0000-02-29T00:00:00Z"},
        // Outside four digits the year keeps all its digits, so the text is never misread as another year.
        TimeCase{253'402'300'800, "10000-01-01T00:00:00Z"}, TimeCase{-62'167'219'201, "-0001-12-31T23:59:59Z"}));

TEST(FormatEventTime, HandlesTheEndsOfTheRangeWithoutOverflow)
{
    // A damaged row may hold any integer; the text is nonsense but nothing is undefined.
    EXPECT_FALSE(format_event_time(std::numeric_limits<std::int64_t>::max()).empty());
    EXPECT_FALSE(format_event_time(std::numeric_limits<std::int64_t>::min()).empty());
}

} // namespace
} // namespace gx::queue
