/*
 * Runs is_well_formed_font_id over a table of strings: hexadecimal groups of 8-4-4-4-12 pass in
 * either letter case, while a wrong length, digit or hyphen place fails.
 */
#include "commands/font_id.h"

#include <gtest/gtest.h>

namespace gx::commands {
namespace {

TEST(FontId, WellFormedIdsAreHexWithHyphensInPlace)
{
    // The braced row and the misplaced-hyphen row are 36 characters long too, so length alone
    // cannot refuse them.
    const std::vector<std::pair<std::string, bool>> cases = {
        {"0f8fad5b-d9cb-469f-a165-70867728950e", true},
        {"0F8FAD5B-D9CB-469F-A165-70867728950E", true},
        {"0f8fad5b-d9cb-469f-a165-70867728950", false},   // 35 characters
        {"0f8fad5b-d9cb-469f-a165-70867728950ee", false}, // 37 characters
        {"0f8fad5g-d9cb-469f-a165-70867728950e", false},  // g is not hexadecimal
        {"0f8fad5b0d9cb-469f-a165-70867728950e", false},  // no hyphen at 8
        {"0f8fad5b-d9cb-469f-a165-7086772895-e", false},  // hyphen off its place
        {"{f8fad5b-d9cb-469f-a165-70867728950}", false},
        {"", false},
    };
    for (const auto& [id, ok] : cases)
        EXPECT_EQ(is_well_formed_font_id(id), ok) << id;
}

} // namespace
} // namespace gx::commands
