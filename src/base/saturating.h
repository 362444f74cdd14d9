#pragma once

#include <cstdint>
#include <limits>

namespace gx::base {

// Times come from the service and from files: a damaged or hostile value must not make
// the arithmetic undefined, so sums are held at the ends of the 64-bit range.

[[nodiscard]] constexpr std::int64_t saturating_add(std::int64_t a, std::int64_t b)
{
    constexpr auto max = std::numeric_limits<std::int64_t>::max();
    constexpr auto min = std::numeric_limits<std::int64_t>::min();
    if (b > 0 && a > max - b)
        return max;
    if (b < 0 && a < min - b)
        return min;
    return a + b;
}

[[nodiscard]] constexpr std::int64_t saturating_sub(std::int64_t a, std::int64_t b)
{
    constexpr auto max = std::numeric_limits<std::int64_t>::max();
    constexpr auto min = std::numeric_limits<std::int64_t>::min();
    if (b < 0 && a > max + b)
        return max;
    if (b > 0 && a < min + b)
        return min;
    return a - b;
}

} // namespace gx::base
