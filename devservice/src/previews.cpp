/*
 * Reads the weight of a font file from its name alone and builds the object path of a preview
 * image.
 */
#include "devservice/previews.h"

#include "crypto.h"
#include "ids.h"

namespace devservice {

// Takes what follows the last dash, without the extension and in lower case: "Name-Bold.ttf" gives
// "bold", while "Name.ttf" has no dash and gives "regular".
std::string file_weight(std::string_view file_name) {
    const std::size_t dot = file_name.rfind('.');
    const std::string_view stem = dot == std::string_view::npos ? file_name : file_name.substr(0, dot);
    const std::size_t dash = stem.rfind('-');
    if (dash == std::string_view::npos) return "regular";
    return detail::lower_ascii(stem.substr(dash + 1));
}

// Without a regular or normal file the first file's weight is used; a font without files gives an
// empty string.
std::string preview_weight(const FontSpec& font) {
    if (font.files.empty()) return {};
    for (const auto& file : font.files) {
        const std::string weight = file_weight(file.name);
        if (weight == "regular" || weight == "normal") return weight;
    }
    return file_weight(font.files.front().name);
}

std::string preview_object_name(std::string_view font_id, std::string_view ver, std::string_view weight, int size,
                                std::string_view text) {
    // Hashing keeps the path short and free of slashes whatever the text; 40 of the 64 hex digits
    // are kept.
    const std::string key = detail::hex(detail::sha256(text)).substr(0, 40);
    return "v3/" + std::string(font_id) + "/" + std::string(ver) + "/" + std::string(weight) + "/" +
           std::to_string(size) + "/" + key + ".png";
}

}  // namespace devservice
