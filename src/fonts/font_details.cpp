// The font_details command: each file with the style its stored copy gives, what the
// stored files cover, and which characters of the preview text they lack. Fonts whose
// files are not stored show what the library says and nothing more.

#include "app/app.h"
#include "commands/module_entry_points.h"
#include "fonts/font_store.h"
#include "fonts/script_coverage.h"
#include "fonts/store_access.h"
#include "library/preview_keys.h"

#include <algorithm>

namespace gx::fonts {

namespace {

using Json = nlohmann::ordered_json;

// Copied out of the library so that the slower file checks and reads below run after the `with`
// call has ended.
struct DetailsFont {
    FontSource source = FontSource::Sub;
    std::vector<library::FontFile> files;
};

/// Where the font's stored copy of a file is, when it is there whole.
std::optional<std::filesystem::path> stored_copy(App& app, const DetailsFont& font, const std::string& font_id,
                                                 std::int64_t index, const std::optional<std::string>& user_key)
{
    auto paths = store_paths(app);
    if (font.source == FontSource::Free) {
        if (!is_intact(app, FontSource::Free, font_id, index, {}))
            return std::nullopt;
        return paths.free_file(font_id, index);
    }
    // Member files are stored under the user's key, so without a known user they count as not
    // stored. Free files need no key.
    if (!user_key || !is_intact(app, FontSource::Sub, font_id, index, *user_key))
        return std::nullopt;
    return paths.stored_file(*user_key, font_id, index);
}

Json coverage_json(const ScriptCoverage& covers)
{
    Json json;
    json["thai"] = covers.thai;
    json["latin"] = covers.latin;
    json["digits"] = covers.digits;
    return json;
}

} // namespace

std::expected<Json, commands::AppError> font_details(App& app, const std::string& font_id,
                                                     const std::optional<std::string>& text)
{
    auto font = app.state.library().with([&](const library::Library& library) -> std::optional<DetailsFont> {
        auto found = std::ranges::find(library.fonts, font_id, &library::Font::id);
        if (found == library.fonts.end())
            return std::nullopt;
        return DetailsFont{found->source, found->files};
    });
    // An unknown font is the only error this command returns; files that are absent or unreadable
    // just leave nulls in the answer.
    if (!font)
        return std::unexpected(commands::to_app_error(api::ServiceError::server_error("ไม่พบฟอนต์ตัวนี้ในรายการ")));

    std::optional<std::string> user_key;
    if (font->source == FontSource::Sub)
        if (auto user_id = known_user_id(app))
            user_key = user_folder_key(*user_id);

    Json files = Json::array();
    std::vector<platform::CodePointRanges> characters;
    for (const auto& file : font->files) {
        Json entry;
        entry["name"] = file.name;
        entry["weight"] = library::file_weight(file.name);
        // Set to null first so that every entry has the key, in the same position, whether or not
        // a stored copy can be read.
        entry["style"] = nullptr;
        if (auto copy = stored_copy(app, *font, font_id, file.index, user_key))
            if (auto reading = app.file_readings.read(app.font_system, *copy); reading && !reading->faces.empty()) {
                // A file may hold several faces; the first one names the style.
                entry["style"] = reading->faces.front().style;
                // `read` returns its result by value, so moving the characters out does not empty
                // the cached entry.
                characters.push_back(std::move(reading->characters));
            }
        files.push_back(std::move(entry));
    }

    Json details;
    details["files"] = std::move(files);
    details["covers"] = nullptr;
    details["missing"] = nullptr;
    // Coverage is worked out over the characters of all readable files together, so one file can
    // make up for what another lacks. If only one of three files is stored, the answer speaks for
    // that one. With none readable both fields stay null, which differs from a result that finds
    // nothing missing.
    if (!characters.empty()) {
        auto all = merged(std::move(characters));
        details["covers"] = coverage_json(script_coverage(all));
        details["missing"] = missing_characters(all, library::preview_text(text).text);
    }
    return details;
}

} // namespace gx::fonts
