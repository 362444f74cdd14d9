/*
 * Decodes and encodes UTF-8 one code point at a time; validation is a walk over the decoder, so
 * both apply the same rules.
 */
#include "base/utf8.h"

namespace gx::base {

// `i` must be below text.size(), since the lead byte is read before any length check. On failure
// `out` keeps its old value.
std::size_t decode_utf8_at(std::string_view text, std::size_t i, char32_t& out)
{
    auto byte_at = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    unsigned char lead = byte_at(i);
    std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
    if (length == 0 || i + length > text.size())
        return 0;
    // The mask keeps the lead byte's payload bits: for length 3, 0x7F >> 3 is 0x0F.
    char32_t c = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
        unsigned char next = byte_at(i + k);
        if ((next & 0xC0) != 0x80)
            return 0;
        c = (c << 6) | (next & 0x3F);
    }
    // Indexed by length, this refuses overlong forms: C0 80 decodes to 0, below the 0x80 that two
    // bytes need.
    constexpr char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < smallest[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return 0;
    out = c;
    return length;
}

bool is_valid_utf8(std::string_view text)
{
    char32_t ignored = 0;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t length = decode_utf8_at(text, i, ignored);
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

// U+0E01 takes the three-byte branch and gives E0 B8 81.
std::string encode_utf8(char32_t code)
{
    std::string text;
    if (code < 0x80) {
        text += static_cast<char>(code);
    } else if (code < 0x800) {
        text += static_cast<char>(0xC0 | (code >> 6));
        text += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        text += static_cast<char>(0xE0 | (code >> 12));
        text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        text += static_cast<char>(0xF0 | (code >> 18));
        text += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (code & 0x3F));
    }
    return text;
}

} // namespace gx::base
