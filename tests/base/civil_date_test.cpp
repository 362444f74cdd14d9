/*
 * Compares the calendar conversions with std::chrono and checks how seconds are grouped into days.
 */
#include "base/civil_date.h"

#include <gtest/gtest.h>

#include <chrono>

namespace gx::base {
namespace {

// Walks the range in steps of seven days and converts each day number to a date and back, so both
// directions must agree.
TEST(CivilDate, AgreesWithTheStandardCalendarAcrossTwentyThousandYearsBothWays)
{
    using namespace std::chrono;
    const auto first = sys_days{year{-10'000} / January / 1}.time_since_epoch().count();
    const auto last = sys_days{year{10'000} / December / 31}.time_since_epoch().count();
    for (std::int64_t days = first; days <= last; days += 7) {
        const year_month_day expected{sys_days{std::chrono::days{days}}};
        const CivilDate date = civil_from_days(days);
        ASSERT_EQ(date, (CivilDate{static_cast<int>(expected.year()), static_cast<unsigned>(expected.month()),
                                   static_cast<unsigned>(expected.day())}))
            << "day " << days;
        ASSERT_EQ(days_from_civil(date), days) << "day " << days;
    }
}

// Division must round down, not toward zero: -1 is the last second of day -1, and truncation would
// put it on day 0. Likewise -86'401 falls on day -2.
TEST(CivilDate, DayNumberPutsTimesBefore1970OnTheirOwnDay)
{
    EXPECT_EQ(day_number(0), 0);
    EXPECT_EQ(day_number(86'399), 0);
    EXPECT_EQ(day_number(86'400), 1);
    EXPECT_EQ(day_number(-1), -1);
    EXPECT_EQ(day_number(-86'400), -1);
    EXPECT_EQ(day_number(-86'401), -2);
}

} // namespace
} // namespace gx::base
