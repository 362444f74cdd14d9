#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace gx::library {

/// How a font's files are obtained: through the member download or from a public address.
enum class FontSource { Sub, Free };

struct FontFile {
    std::int64_t index = 0;
    std::string name;
    std::optional<std::string> url;

    friend bool operator==(const FontFile&, const FontFile&) = default;
};

struct Font {
    std::string id;
    std::string name;
    std::optional<std::string> name_th;
    std::optional<std::string> designer_name;
    FontSource source = FontSource::Sub;
    bool billable = true;
    bool free = false;
    std::optional<std::string> ver;
    std::vector<FontFile> files;

    friend bool operator==(const Font&, const Font&) = default;
};

struct RecentUse {
    std::string font_id;
    std::string last_used_at;

    friend bool operator==(const RecentUse&, const RecentUse&) = default;
};

/// The member's library as the service lists it.
struct Library {
    std::vector<Font> fonts;
    std::vector<std::string> favourites;
    std::vector<RecentUse> recent;

    friend bool operator==(const Library&, const Library&) = default;
};

} // namespace gx::library
