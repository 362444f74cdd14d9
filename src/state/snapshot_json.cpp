/*
 * Turns a snapshot into the JSON the page gets, as text or as JSON values. Both forms use the same
 * two helpers, one for a row and one for the fields around the rows, so their keys and order
 * agree. For text, the fields are written with an empty list first and the finished text of the
 * rows is then put in its place, which lets a caller pass in row texts it has kept.
 */
#include "state/snapshot.h"

#include "base/json_text.h"

#include <nlohmann/json.hpp>

namespace gx::state {

using nlohmann::ordered_json;

std::string_view screen_name(Screen screen)
{
    switch (screen) {
    case Screen::Loading:
        return "loading";
    case Screen::Login:
        return "login";
    case Screen::Library:
        return "library";
    case Screen::Outdated:
        return "outdated";
    }
    // Reached only by a value outside the enumerators, as each case above returns.
    return "loading";
}

namespace {
template<typename T>
ordered_json optional_value(const std::optional<T>& value)
{
    return value ? ordered_json(*value) : ordered_json(nullptr);
}

ordered_json readiness_json(const std::optional<FontReadiness>& ready)
{
    if (!ready)
        return nullptr;
    // Starts as null and becomes an object at the first key. ordered_json keeps keys in the order
    // they are added, so moving these lines changes the text.
    ordered_json json;
    json["styles"] = ready->styles;
    json["problems"] = ready->problems;
    json["clash"] = optional_value(ready->clash);
    return json;
}

ordered_json font_entry_json(const FontEntry& entry)
{
    ordered_json json;
    json["id"] = entry.id;
    json["name"] = entry.name;
    json["name_th"] = optional_value(entry.name_th);
    json["designer_name"] = optional_value(entry.designer_name);
    json["file_count"] = entry.file_count;
    json["is_favourite"] = entry.is_favourite;
    json["active"] = entry.active;
    json["recent"] = entry.recent;
    json["last_used"] = optional_value(entry.last_used);
    json["free"] = entry.free;
    json["ready"] = readiness_json(entry.ready);
    return json;
}

ordered_json snapshot_json(const StateSnapshot& snapshot, ordered_json fonts)
{
    // Stays null when no font is being fetched, so the key "busy_font" is there either way.
    ordered_json busy = nullptr;
    if (snapshot.busy_font) {
        busy = ordered_json::object();
        busy["font_id"] = snapshot.busy_font->font_id;
        busy["done"] = snapshot.busy_font->done;
        busy["total"] = snapshot.busy_font->total;
    }

    ordered_json json;
    json["screen"] = screen_name(snapshot.screen);
    json["version"] = snapshot.version;
    json["email"] = optional_value(snapshot.email);
    json["notice"] = optional_value(snapshot.notice);
    json["update_version"] = optional_value(snapshot.update_version);
    json["update_dismissed"] = snapshot.update_dismissed;
    json["fonts"] = std::move(fonts);
    json["library_loading"] = snapshot.library_loading;
    json["busy_font"] = std::move(busy);
    json["close_prompt"] = snapshot.close_prompt;
    return json;
}
} // namespace

std::string row_json_text(const FontEntry& row)
{
    return base::json_text(font_entry_json(row));
}

std::string join_rows(const std::vector<std::string>& row_texts)
{
    // Two brackets, then each text with a comma. Texts of 10 and 20 characters reserve 2 + 11 + 21
    // = 34, one more than the 33 used, as no comma follows the last row.
    std::size_t size = 2;
    for (const auto& text : row_texts)
        size += text.size() + 1;
    std::string joined;
    joined.reserve(size);
    joined += '[';
    for (std::size_t i = 0; i < row_texts.size(); ++i) {
        if (i > 0)
            joined += ',';
        joined += row_texts[i];
    }
    joined += ']';
    return joined;
}

std::string rows_json_text(const std::vector<FontEntry>& rows)
{
    std::vector<std::string> texts;
    texts.reserve(rows.size());
    for (const auto& row : rows)
        texts.push_back(row_json_text(row));
    return join_rows(texts);
}

std::string to_json_text(const StateSnapshot& snapshot)
{
    return to_json_text(snapshot, rows_json_text(snapshot.fonts));
}

std::string to_json_text(const StateSnapshot& snapshot, std::string_view rows_text)
{
    // The rows go in as text. Every string value around them has its quotes escaped, so
    // the only `"fonts":[]` in the text is the key itself.
    std::string text = base::json_text(snapshot_json(snapshot, ordered_json::array()));
    constexpr std::string_view empty_rows = R"("fonts":[])";
    auto at = text.find(empty_rows);
    // `empty_rows` has 10 characters and ends in the brackets, so the two characters from at + 8
    // are replaced and the key stays. The search needs json_text to put no space after the colon.
    text.replace(at + empty_rows.size() - 2, 2, rows_text);
    return text;
}

ordered_json to_json(const StateSnapshot& snapshot)
{
    ordered_json rows = ordered_json::array();
    // The JSON value has no reserve of its own, so the array inside it is reached.
    rows.get_ref<ordered_json::array_t&>().reserve(snapshot.fonts.size());
    for (const auto& row : snapshot.fonts)
        rows.push_back(font_entry_json(row));
    return snapshot_json(snapshot, std::move(rows));
}

} // namespace gx::state
