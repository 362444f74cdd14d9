#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace devservice {

/// How a member obtains a font: "sub" through the "download" action, "free" from public storage.
enum class FontSource { Sub, Free };

/// One file of a font: its index in the library, the name the member sees, and the real file served.
struct FontFileSpec {
    int index = 0;
    std::string name{};
    std::filesystem::path path{};
};

/// One font of a member's library. A free font's files are listed with their public storage address
/// ({base}/storage/v1/object/public/free-fonts/{font id}/{file name}); member fonts get a null "url".
struct FontSpec {
    std::string id{};
    std::string name{};
    std::optional<std::string> name_th{};
    std::optional<std::string> designer_name{};
    FontSource source = FontSource::Sub;
    bool billable = true;
    bool free = false;
    std::optional<std::string> ver{};
    std::vector<FontFileSpec> files{};
};

/// The service's record of when a member last used a font; "last_used_at" is sent as given.
struct RecentSpec {
    std::string font_id{};
    std::string last_used_at{};
};

/// What "list" answers for a member.
struct LibrarySpec {
    std::vector<FontSpec> fonts{};
    std::vector<std::string> favourites{};
    std::vector<RecentSpec> recent{};
};

/// Public storage bucket of free font files.
inline constexpr std::string_view free_fonts_bucket = "free-fonts";

/// A stable font id in UUID form (version 5) derived from a name: the same name always gives the same id.
[[nodiscard]] std::string font_id_for(std::string_view name);

/// A font made of the given files: id from the name, indices 0, 1, … in order, names from the paths.
[[nodiscard]] FontSpec font_from_files(std::string name, const std::vector<std::filesystem::path>& files,
                                       FontSource source = FontSource::Sub);

/// A font id is well formed when it has 1 to 64 characters, each an ASCII letter, digit, "-" or "_".
[[nodiscard]] bool is_well_formed_font_id(std::string_view id);

}  // namespace devservice
