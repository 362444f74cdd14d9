/*
 * Checks that 64-bit addition and subtraction stop at the range limits instead of overflowing.
 */
#include "base/saturating.h"

#include <gtest/gtest.h>

namespace gx::base {
namespace {

TEST(SaturatingArithmetic, HoldsAtTheEndsOfTheRange)
{
    constexpr auto max = std::numeric_limits<std::int64_t>::max();
    constexpr auto min = std::numeric_limits<std::int64_t>::min();
    EXPECT_EQ(saturating_add(max, 1), max);
    EXPECT_EQ(saturating_add(min, -1), min);
    EXPECT_EQ(saturating_add(5, -7), -2);
    EXPECT_EQ(saturating_sub(min, 1), min);
    EXPECT_EQ(saturating_sub(max, -1), max);
    // The true result is 2^63, one above max, so subtraction cannot be done by negating the second
    // operand.
    EXPECT_EQ(saturating_sub(0, min), max);
    EXPECT_EQ(saturating_sub(10, 3), 7);
}

} // namespace
} // namespace gx::base
