/*
 * Works out what a preview shows and the names it is kept under. The typed text is trimmed and
 * cut, a weight is taken from the font's file names, and both go into the names with the font's
 * version. Changing how a name is built makes images stored under the old names unreachable.
 */
#include "library/preview_keys.h"

#include "base/digest.h"
#include "commands/handlers.h"

#include <algorithm>

namespace gx::library {

namespace {

/// The first `limit` scalar values of valid UTF-8 text.
std::string first_characters(std::string_view text, std::size_t limit)
{
    // With limit 2, "abc" stops at the third start byte and gives "ab"; cutting there never splits
    // a character.
    std::size_t characters = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Every byte but a continuation byte starts a character.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && characters++ == limit)
            return std::string(text.substr(0, i));
    }
    return std::string(text);
}

char ascii_lower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool is_safe_id_character(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
}

} // namespace

PreviewText preview_text(const std::optional<std::string>& typed)
{
    std::string trimmed = typed ? commands::trim_unicode_space(*typed) : std::string();
    // Nothing typed and only spaces both select the sample, marked true so callers can tell it
    // from typed text.
    if (trimmed.empty())
        return {first_characters(sample_sentence, preview_text_limit), true};
    return {first_characters(trimmed, preview_text_limit), false};
}

std::string file_weight(std::string_view file_name)
{
    // Without a dot, rfind gives npos and the minimum keeps the whole name. So "abc-Bold.ttf"
    // gives "bold" and "abc.ttf" gives "regular".
    std::string_view stem = file_name.substr(0, std::min(file_name.rfind('.'), file_name.size()));
    auto dash = stem.rfind('-');
    if (dash == std::string_view::npos)
        return "regular";
    std::string weight(stem.substr(dash + 1));
    std::ranges::transform(weight, weight.begin(), ascii_lower);
    return weight;
}

std::string preview_weight(const std::vector<FontFile>& files)
{
    // A regular or normal file wins wherever it stands; failing that, the first file decides, so
    // the order of the list matters.
    for (const FontFile& file : files) {
        std::string weight = file_weight(file.name);
        if (weight == "regular" || weight == "normal")
            return weight;
    }
    return files.empty() ? std::string() : file_weight(files.front().name);
}

std::string preview_cache_file_name(std::string_view font_id, std::string_view text, std::string_view version)
{
    std::string safe_id;
    // Drops characters such as "/" and ".", so the id cannot add folders to the file name.
    std::ranges::copy_if(font_id, std::back_inserter(safe_id), is_safe_id_character);
    std::string keyed(text);
    // The zero byte separates the parts: text "ab" with version "1" and text "a" with version "b1"
    // get different hashes.
    keyed.push_back('\0');
    keyed.append(version);
    keyed.push_back('\0');
    keyed.append("v3");
    return safe_id + "-" + base::sha256_hex(keyed).substr(0, 8) + "-" + std::to_string(preview_size) + ".png";
}

std::string preview_cache_file_name(std::string_view font_id, std::string_view text, std::string_view version,
                                   std::string_view weight)
{
    auto name = preview_cache_file_name(font_id, text, version);
    // The last dash stands before the size, so the weight's hash goes between the text's hash and
    // the size.
    auto at = name.rfind('-');
    return name.substr(0, at) + "-" + base::sha256_hex(weight).substr(0, 8) + name.substr(at);
}

std::string preview_object_name(std::string_view font_id, std::string_view version, std::string_view weight,
                                std::string_view text)
{
    // The text enters only as a hash, so its length and characters do not affect the path.
    return "v3/" + std::string(font_id) + "/" + std::string(version) + "/" + std::string(weight) + "/" +
           std::to_string(preview_size) + "/" + base::sha256_hex(text).substr(0, 40) + ".png";
}

} // namespace gx::library
