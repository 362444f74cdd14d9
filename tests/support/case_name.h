#pragma once

// Test cases named after their text: ctest shows a parameter's printed value in the test's
// name, so it must stay on one line of printable ASCII.

#include <cstdio>
#include <string>
#include <string_view>

namespace gx::testing {

[[nodiscard]] inline std::string case_name(std::string_view text)
{
    std::string name = "\"";
    for (const unsigned char c : text) {
        if (c < 0x20 || c >= 0x7f || c == '"' || c == '\\') {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
            name += escaped;
        } else {
            name += static_cast<char>(c);
        }
    }
    return name + "\"";
}

} // namespace gx::testing
