/*
 * Strips white space by decoding whole characters, forwards from the front and then backwards from
 * the end, and copies out what lies between.
 */
#include "commands/trim_unicode_space.h"

#include "base/utf8.h"

namespace gx::commands {

namespace {
// The characters Unicode gives the White_Space property.
bool is_unicode_space(char32_t c)
{
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

unsigned char byte_at(std::string_view text, std::size_t i)
{
    return static_cast<unsigned char>(text[i]);
}
} // namespace

std::string trim_unicode_space(std::string_view text)
{
    std::size_t begin = 0;
    char32_t c = 0;
    while (begin < text.size()) {
        std::size_t length = base::decode_utf8_at(text, begin, c);
        // A length of 0 must end the loop, since begin would no longer advance.
        if (length == 0 || !is_unicode_space(c))
            break;
        begin += length;
    }
    std::size_t end = text.size();
    // Text of nothing but spaces has begin at its end already, so this loop is skipped and the
    // result is empty.
    while (end > begin) {
        // Step back to the start of the last character.
        std::size_t start = end - 1;
        // Continuation bytes look like 10xxxxxx. For U+3000, stored as E3 80 80, start moves back
        // over both 80 bytes to E3.
        while (start > begin && (byte_at(text, start) & 0xC0) == 0x80)
            --start;
        std::size_t length = base::decode_utf8_at(text, start, c);
        // The decoded character must fill the bytes up to end exactly; otherwise trimming stops
        // and they are kept.
        if (length != end - start || !is_unicode_space(c))
            break;
        end = start;
    }
    return std::string(text.substr(begin, end - begin));
}

} // namespace gx::commands
