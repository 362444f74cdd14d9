/*
 * Tests only the shape of an id, not whether such a font exists.
 */
#pragma once

#include <string_view>

namespace gx::commands {

/// 36 characters: hexadecimal digits of either case, with "-" at 8, 13, 18 and 23.
[[nodiscard]] constexpr bool is_well_formed_font_id(std::string_view id)
{
    // With the length fixed first, the dashes leave groups of 8, 4, 4, 4 and 12 digits.
    if (id.size() != 36)
        return false;
    for (std::size_t i = 0; i < id.size(); ++i) {
        char c = id[i];
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != '-')
                return false;
        } else if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) {
            return false;
        }
    }
    return true;
}

} // namespace gx::commands
