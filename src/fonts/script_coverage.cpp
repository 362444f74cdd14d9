/*
 * Answers what a font can draw from the ranges of code points its files hold. `merged` joins the
 * ranges of several files into one sorted list without overlaps, and `has_character` searches such
 * a list by halves. `script_coverage` and `missing_characters` both ask `has_character` one code
 * point at a time, so their answers rest on that order.
 */
#include "fonts/script_coverage.h"

#include "base/utf8.h"

#include <algorithm>
#include <initializer_list>
#include <utility>

namespace gx::fonts {

namespace {

using Range = std::pair<char32_t, char32_t>;

// Both ends of a needed range belong to it, and the first absent character settles the answer.
bool has_all(const platform::CodePointRanges& characters, std::initializer_list<Range> needed)
{
    for (auto [first, last] : needed)
        for (char32_t code = first; code <= last; ++code)
            if (!has_character(characters, code))
                return false;
    return true;
}

/// Unicode's White_Space characters: none of them is drawn, so none can be missing.
bool is_white_space(char32_t code)
{
    return (code >= 0x09 && code <= 0x0D) || code == 0x20 || code == 0x85 || code == 0xA0 || code == 0x1680 ||
           (code >= 0x2000 && code <= 0x200A) || code == 0x2028 || code == 0x2029 || code == 0x202F ||
           code == 0x205F || code == 0x3000;
}

} // namespace

platform::CodePointRanges merged(std::vector<platform::CodePointRanges> parts)
{
    platform::CodePointRanges all;
    for (auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    std::ranges::sort(all);
    platform::CodePointRanges result;
    for (const auto& range : all) {
        // The + 1 also joins ranges that only touch: 65–70 and 71–80 become 65–80, while 72–80
        // would stay apart.
        if (!result.empty() && range.first <= result.back().second + 1)
            result.back().second = std::max(result.back().second, range.second);
        else
            result.push_back(range);
    }
    return result;
}

bool has_character(const platform::CodePointRanges& characters, char32_t code)
{
    // Finds the first range that starts past `code`; only the one before it can hold `code`. With
    // 65–90 and 97–122, 95 leads to the first range, which ends at 90, so it is absent.
    auto after = std::ranges::upper_bound(characters, code, {}, &Range::first);
    return after != characters.begin() && std::prev(after)->second >= code;
}

ScriptCoverage script_coverage(const platform::CodePointRanges& characters)
{
    return {
        .thai = has_all(characters, {{U'\u0E01', U'\u0E2E'}, {U'\u0E30', U'\u0E39'}, {U'\u0E40', U'\u0E44'},
                                     {U'\u0E47', U'\u0E4C'}}),
        .latin = has_all(characters, {{U'A', U'Z'}, {U'a', U'z'}}),
        .digits = has_all(characters, {{U'0', U'9'}}),
    };
}

std::vector<std::string> missing_characters(const platform::CodePointRanges& characters, std::string_view text)
{
    std::vector<char32_t> seen;
    std::vector<std::string> missing;
    for (std::size_t i = 0; i < text.size();) {
        char32_t code = 0;
        std::size_t length = base::decode_utf8_at(text, i, code);
        if (length == 0) {
            ++i;
            continue;
        }
        i += length;
        if (is_white_space(code) || std::ranges::find(seen, code) != seen.end())
            continue;
        seen.push_back(code);
        if (!has_character(characters, code))
            missing.push_back(base::encode_utf8(code));
    }
    return missing;
}

} // namespace gx::fonts
