#include "library/last_used_at.h"

#include "support/case_name.h"

#include <gtest/gtest.h>

#include <ostream>

namespace gx::library {
namespace {

struct TimeCase {
    const char* text;
    std::optional<std::int64_t> unix_seconds;
};

// Names each case after its text (the default prints the object's bytes, a pointer among them).
void PrintTo(const TimeCase& time, std::ostream* out)
{
    *out << testing::case_name(time.text);
}

class LastUsedAt : public ::testing::TestWithParam<TimeCase> {};

TEST_P(LastUsedAt, ReadsFixedPlacesAndZones)
{
    EXPECT_EQ(parse_last_used_at(GetParam().text), GetParam().unix_seconds) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LastUsedAt,
    ::testing::Values(
        TimeCase{"1970-01-01T00:20:00+00:00", 1200}, TimeCase{"1970-01-01T07:20:00+07:00", 1200},
        TimeCase{"1970-01-01T00:20:00Z", 1200}, TimeCase{"1970-01-01T00:20:00", 1200},
        TimeCase{"1969-12-31T23:00:00-01:20", 1200}, TimeCase{"1970-01-01T00:20:00.123456Z", 1200},
        TimeCase{"1970-01-01T07:20:00.5+07:00", 1200}, TimeCase{"1970-01-01T00:20:00.Z", 1200},
        // Separators are not looked at; nor is the character between zone hours and minutes.
        TimeCase{"1970/01/01 00:20:00", 1200}, TimeCase{"1970-01-01T07:20:00+0700x", std::nullopt},
        TimeCase{"1970-01-01T07:20:00+07x00", 1200},
        TimeCase{"2024-02-29T12:00:00Z", 1709208000}, TimeCase{"2026-12-16T14:57:13+07:00", 1797407833},
        TimeCase{"0000-03-01T00:00:00Z", -62162035200},
        // Anything other than a sign after the seconds means UTC.
        TimeCase{"1970-01-01T00:20:00 junk", 1200},
        TimeCase{"1970-01-01T00:20:0", std::nullopt}, TimeCase{"1970-01-01T00:20:00+07", std::nullopt},
        TimeCase{"1970-01-01T00:20:00+07:0", std::nullopt}, TimeCase{"197O-01-01T00:20:00Z", std::nullopt},
        TimeCase{"1970-1-01T00:20:00Z", std::nullopt}, TimeCase{"", std::nullopt}, TimeCase{"yesterday", std::nullopt},
        TimeCase{"1970-13-01T00:00:00Z", std::nullopt}, TimeCase{"1970-00-01T00:00:00Z", std::nullopt},
        TimeCase{"2023-02-29T00:00:00Z", std::nullopt}, TimeCase{"1970-01-01T24:00:00Z", std::nullopt},
        TimeCase{"1970-01-01T00:60:00Z", std::nullopt}));

} // namespace
} // namespace gx::library
