#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gx::state {

inline constexpr std::string_view program_version = "0.2.6";

enum class Screen { Loading, Login, Library, Outdated };

[[nodiscard]] std::string_view screen_name(Screen screen);

/// What the desktop's font system offers of a font that is on, asked after it was
/// switched on or restored.
struct FontReadiness {
    /// Distinct styles offered from the font's files.
    std::uint64_t styles = 0;
    /// Files read as another family than the library's, or not read at all.
    std::vector<std::string> problems;
    /// A font of the same name the computer already has from elsewhere.
    std::optional<std::string> clash;

    friend bool operator==(const FontReadiness&, const FontReadiness&) = default;
};

/// One library row as the page shows it.
struct FontEntry {
    std::string id;
    std::string name;
    std::optional<std::string> name_th;
    std::optional<std::string> designer_name;
    std::uint64_t file_count = 0;
    bool is_favourite = false;
    bool active = false;
    bool recent = false;
    std::optional<std::int64_t> last_used;
    bool free = false;
    /// Only on a row that is on and was checked.
    std::optional<FontReadiness> ready;

    friend bool operator==(const FontEntry&, const FontEntry&) = default;
};

/// Progress of the font whose files are being fetched.
struct BusyFont {
    std::string font_id;
    std::uint64_t done = 0;
    std::uint64_t total = 0;

    friend bool operator==(const BusyFont&, const BusyFont&) = default;
};

/// Everything the page renders. The page keeps nothing else.
struct StateSnapshot {
    Screen screen = Screen::Loading;
    std::string version{program_version};
    std::optional<std::string> email;
    std::optional<std::string> notice;
    std::optional<std::string> update_version;
    bool update_dismissed = false;
    std::vector<FontEntry> fonts;
    bool library_loading = false;
    std::optional<BusyFont> busy_font;
    bool close_prompt = false;

    friend bool operator==(const StateSnapshot&, const StateSnapshot&) = default;
};

/// The JSON text the page receives: keys in a fixed order, absent values as null.
[[nodiscard]] std::string to_json_text(const StateSnapshot& snapshot);
/// The JSON text of the rows alone (the value of "fonts").
[[nodiscard]] std::string rows_json_text(const std::vector<FontEntry>& rows);
/// The JSON text of one row, and the array text of rows so written.
[[nodiscard]] std::string row_json_text(const FontEntry& row);
[[nodiscard]] std::string join_rows(const std::vector<std::string>& row_texts);
/// The same snapshot text with "fonts" given as `rows_text` from rows_json_text, so
/// unchanged rows are not written again.
[[nodiscard]] std::string to_json_text(const StateSnapshot& snapshot, std::string_view rows_text);
/// The snapshot as JSON values, as to_json_text writes it; for answers that are built
/// as JSON, so they need not parse the text again.
[[nodiscard]] nlohmann::ordered_json to_json(const StateSnapshot& snapshot);

} // namespace gx::state
