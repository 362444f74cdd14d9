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
    return "loading";
}

namespace {
template<typename T>
ordered_json optional_value(const std::optional<T>& value)
{
    return value ? ordered_json(*value) : ordered_json(nullptr);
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
    return json;
}
} // namespace

std::string to_json_text(const StateSnapshot& snapshot)
{
    ordered_json fonts = ordered_json::array();
    for (const auto& entry : snapshot.fonts)
        fonts.push_back(font_entry_json(entry));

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
    return base::json_text(json);
}

} // namespace gx::state
