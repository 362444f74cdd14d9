#include "commands/handlers.h"

#include <gtest/gtest.h>

namespace gx::commands {
namespace {

TEST(TrimUnicodeSpace, RemovesUnicodeWhiteSpaceFromBothEndsOnly)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"  a@b.test  ", "a@b.test"},
        {"\t\r\na@b.test\n", "a@b.test"},
        {"\u00A0a@b.test\u3000", "a@b.test"},                  // no-break and ideographic space
        {"\u2003\u202Fa b\u205F\u2028", "a b"},                // em space, narrow nbsp; inner space kept
        {"\u200Ba@b.test", "\u200Ba@b.test"},                  // zero-width space is not white space
        {"ทดสอบ", "ทดสอบ"},
        {"   ", ""},
        {"", ""},
        {" \xff ", "\xff"},                                    // malformed bytes are not trimmed away
    };
    for (const auto& [input, expected] : cases)
        EXPECT_EQ(trim_unicode_space(input), expected) << input;
}

} // namespace
} // namespace gx::commands
