#include "base/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace gx::base {
namespace {

TEST(Utf8, AcceptsWellFormedTextOnly)
{
    struct Case {
        std::string text;
        bool valid;
    };
    const Case cases[] = {
        {"", true},
        {"https://web.example/", true},
        {"สวัสดี ฟอนต์", true},
        {"\xf0\x9f\x98\x80", true},           // U+1F600, four bytes
        {"https://web.example/\xe0", false}, // truncated sequence at the end
        {"\xc0\xaf", false},                 // overlong "/"
        {"\xed\xa0\x80", false},             // a surrogate
        {"\xf4\x90\x80\x80", false},         // above U+10FFFF
        {"\x80", false},                     // a lone continuation byte
        {"a\xff" "b", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(is_valid_utf8(c.text), c.valid) << testing::PrintToString(c.text);
}

} // namespace
} // namespace gx::base
