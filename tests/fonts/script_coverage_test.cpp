// What a font's characters cover, and which characters of a text it lacks.

#include "fonts/script_coverage.h"

#include <gtest/gtest.h>

namespace gx::fonts {
namespace {

using platform::CodePointRanges;

/// Roughly what a Thai-only font has: Thai, a space and a hyphen.
const CodePointRanges thai_only{{0x20, 0x20}, {0x2D, 0x2D}, {0x0E01, 0x0E3A}, {0x0E3F, 0x0E5B}};
const CodePointRanges thai_and_latin = merged({thai_only, {{U'0', U'9'}, {U'A', U'Z'}, {U'a', U'z'}}});

TEST(ScriptCoverage, MergingJoinsOverlappingAndTouchingRanges)
{
    EXPECT_EQ(merged({{{10, 20}, {40, 50}}, {{21, 30}, {45, 60}}, {{5, 5}}}),
              (CodePointRanges{{5, 5}, {10, 30}, {40, 60}}));
    EXPECT_TRUE(merged({}).empty());
}

TEST(ScriptCoverage, EachScriptNeedsAllItsCharacters)
{
    EXPECT_EQ(script_coverage(thai_only), (ScriptCoverage{.thai = true, .latin = false, .digits = false}));
    EXPECT_EQ(script_coverage(thai_and_latin), (ScriptCoverage{.thai = true, .latin = true, .digits = true}));
    // One consonant short is not Thai; capitals alone are not Latin.
    EXPECT_FALSE(script_coverage(merged({{{0x0E01, 0x0E2D}, {0x0E30, 0x0E4C}}})).thai);
    EXPECT_FALSE(script_coverage({{U'A', U'Z'}}).latin);
    EXPECT_FALSE(script_coverage({}).digits);
}

TEST(ScriptCoverage, MissingCharactersAreDistinctInOrderAndIgnoreWhiteSpace)
{
    struct Case {
        const char* text;
        std::vector<std::string> missing;
    };
    const Case cases[] = {
        {"ABC 123", {"A", "B", "C", "1", "2", "3"}},
        {"สวัสดี ABBA", {"A", "B"}},
        {"สวัสดี\t\u00A0\u3000ครับ", {}},
        {"", {}},
        {"€ ก €", {"€"}},
        {"\xff" "A\xc3", {"A"}},
        {"😀", {"😀"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(missing_characters(thai_only, c.text), c.missing) << c.text;
    EXPECT_EQ(missing_characters(thai_and_latin, "ABC 123 ทดสอบ"), std::vector<std::string>{});
}

} // namespace
} // namespace gx::fonts
