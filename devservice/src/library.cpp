/*
 * Derives stable ids for users and fonts, builds font entries from file lists and checks the form
 * of font ids.
 */
#include "devservice/library.h"

#include "crypto.h"
#include "ids.h"

namespace devservice {

namespace detail {

std::string user_id_for(std::string_view email) { return uuid5(user_namespace, lower_ascii(email)); }

}  // namespace detail

// Unlike the e-mail above, the name keeps its case, so "Sarabun" and "sarabun" get different ids.
std::string font_id_for(std::string_view name) { return detail::uuid5(detail::font_namespace, name); }

FontSpec font_from_files(std::string name, const std::vector<std::filesystem::path>& files, FontSource source) {
    FontSpec font;
    // Must come before the next line, which moves the name away.
    font.id = font_id_for(name);
    font.name = std::move(name);
    font.source = source;
    font.free = source == FontSource::Free;
    font.billable = source == FontSource::Sub;
    int index = 0;
    for (const auto& path : files) {
        // Files are numbered from 0 in the order given; none is opened here.
        font.files.push_back({index++, path.filename().string(), path});
    }
    return font;
}

bool is_well_formed_font_id(std::string_view id) {
    // Allows 1 to 64 characters.
    if (id.empty() || id.size() > 64) return false;
    for (const char c : id) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                        c == '_';
        if (!ok) return false;
    }
    return true;
}

}  // namespace devservice
