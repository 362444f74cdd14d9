/*
 * Table test that feeds HTTP headers to note_server_date with a fixed local time and checks the
 * offset it leaves behind. Each row runs as its own test, starting from a marker value, so a
 * header that must be ignored shows up as the marker still in place.
 */
#include "api/server_date.h"

#include <gtest/gtest.h>

namespace gx::api {
namespace {

constexpr std::int64_t now = 1'700'000'000;
constexpr std::int64_t example = 784'111'777; // Sun, 06 Nov 1994 08:49:37 GMT
// Differs from every offset a valid row expects, so a skipped write can't pass for a computed one.
constexpr std::int64_t untouched = 77;

struct DateHeaderCase {
    const char* name;
    http::Headers headers;
    // Service time minus local time in seconds, negative when the service is behind. The
    // future_service_clock row gives 1,700,006,400 - 1,700,000,000 = 6400.
    std::int64_t offset;
};

// Only the first Date header counts: when it is invalid, a valid second one is not tried.
const DateHeaderCase header_cases[] = {
    {"valid_date", {{"Date", "Sun, 06 Nov 1994 08:49:37 GMT"}}, example - now},
    {"name_in_any_case", {{"dAtE", "Sun, 06 Nov 1994 08:49:37 GMT"}}, example - now},
    {"future_service_clock", {{"Date", "Wed, 15 Nov 2023 00:00:00 GMT"}}, 1'700'006'400 - now},
    {"surrounding_tabs_and_spaces", {{"Date", "\t Sun, 06 Nov 1994 08:49:37 GMT \t"}}, example - now},
    {"first_date_header_wins", {{"Date", "Sun, 06 Nov 1994 08:49:37 GMT"}, {"Date", "Wed, 15 Nov 2023 00:00:00 GMT"}},
     example - now},
    {"first_date_invalid_second_ignored",
     {{"Date", "Mon, 06 Nov 1994 08:49:37 GMT"}, {"Date", "Sun, 06 Nov 1994 08:49:37 GMT"}}, untouched},
    {"no_date", {{"Content-Type", "application/json"}}, untouched},
    {"wrong_weekday", {{"Date", "Mon, 06 Nov 1994 08:49:37 GMT"}}, untouched},
    {"non_ascii", {{"Date", "Sun, 06 Nov 1994 08:49:37 GMT\xC2\xA0"}}, untouched},
    {"control_character", {{"Date", "Sun, 06 Nov 1994\r08:49:37 GMT"}}, untouched},
    {"not_a_date", {{"Date", "yesterday"}}, untouched},
};

class NoteServerDate : public ::testing::TestWithParam<DateHeaderCase> {};

TEST_P(NoteServerDate, SetsTheOffsetOrLeavesIt)
{
    std::atomic<std::int64_t> offset{untouched};
    note_server_date(GetParam().headers, now, offset);
    EXPECT_EQ(offset.load(), GetParam().offset);
}

INSTANTIATE_TEST_SUITE_P(Table, NoteServerDate, ::testing::ValuesIn(header_cases),
                         [](const auto& test_case) { return std::string(test_case.param.name); });

} // namespace
} // namespace gx::api
