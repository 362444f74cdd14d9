/*
 * Reduces text from outside to a few ASCII characters fit for one part of a path.
 */
#include "fonts/file_names.h"

namespace gx::fonts {

namespace {

bool is_kept(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_';
}

bool is_utf8_continuation(unsigned char c)
{
    return (c & 0xC0) == 0x80;
}

} // namespace

std::string sanitize_file_name(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (is_kept(c)) {
            out.push_back(c);
            continue;
        }
        // A three-byte Thai letter gives one "_", while a stray continuation byte, being below
        // 0xC0, gets its own.
        out.push_back('_');
        // The rest of a multi-byte character belongs to the same "_".
        if (static_cast<unsigned char>(c) >= 0xC0)
            while (i + 1 < text.size() && is_utf8_continuation(static_cast<unsigned char>(text[i + 1])))
                ++i;
    }
    // For example, "..a b." has become "..a_b." and leaves here as "a_b"; empty or all-dot text
    // takes the fallback name.
    auto first = out.find_first_not_of('.');
    if (first == std::string::npos)
        return "font.ttf";
    auto last = out.find_last_not_of('.');
    return out.substr(first, last - first + 1);
}

std::string user_folder_key(std::string_view user_id)
{
    std::string key;
    for (char c : user_id) {
        // "ab-12_cd-34ef" gives "ab12cd34"; an id with fewer letters and digits gives a shorter
        // key, possibly an empty one.
        if (key.size() == 8)
            break;
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
            key.push_back(c);
    }
    return key;
}

} // namespace gx::fonts
