/*
 * Escapes text for an address one byte at a time, so a UTF-8 character of three bytes becomes
 * three escapes.
 */
#include "http/url.h"

namespace gx::http {

std::string percent_encode(std::string_view text, KeepSlash keep_slash)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        // Unsigned, so that bytes from 0x80 up cannot give a negative index: 0xE0 yields hex[14]
        // and hex[0], "%E0".
        auto byte = static_cast<unsigned char>(c);
        bool unreserved = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                          c == '.' || c == '_' || c == '~' || (c == '/' && keep_slash == KeepSlash::Yes);
        if (unreserved) {
            out.push_back(c);
        } else {
            out.push_back('%');
            out.push_back(hex[byte >> 4]);
            out.push_back(hex[byte & 0x0F]);
        }
    }
    return out;
}

} // namespace gx::http
