#include "library/library_json.h"

#include <optional>

namespace gx::library {

namespace {

using nlohmann::json;
using Problem = std::unexpected<std::string>;

/// Where a member sits, for the description of a problem ("fonts[2].files[0].index").
std::string member_path(std::string_view parent, std::string_view key)
{
    return parent.empty() ? std::string(key) : std::string(parent) + "." + std::string(key);
}

std::string element_path(std::string_view parent, std::size_t index)
{
    return std::string(parent) + "[" + std::to_string(index) + "]";
}

Problem missing(std::string_view path)
{
    return Problem("missing field `" + std::string(path) + "`");
}

Problem wrong_type(std::string_view path, std::string_view expected, const json& found)
{
    return Problem("invalid type at `" + std::string(path) + "`: expected " + std::string(expected) + ", found " +
                   found.type_name());
}

/// The member `key` of `object`, or none when it is absent.
const json* find_member(const json& object, std::string_view key)
{
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

std::expected<std::string, std::string> required_string(const json& object, std::string_view parent,
                                                        std::string_view key)
{
    const std::string path = member_path(parent, key);
    const json* value = find_member(object, key);
    if (!value)
        return missing(path);
    if (!value->is_string())
        return wrong_type(path, "a string", *value);
    return value->get<std::string>();
}

/// A member that may be absent or null (both give none) or a string.
std::expected<std::optional<std::string>, std::string> optional_string(const json& object, std::string_view parent,
                                                                       std::string_view key)
{
    const json* value = find_member(object, key);
    if (!value || value->is_null())
        return std::nullopt;
    if (!value->is_string())
        return wrong_type(member_path(parent, key), "a string or null", *value);
    return value->get<std::string>();
}

std::expected<bool, std::string> boolean_or(const json& object, std::string_view parent, std::string_view key,
                                            bool fallback)
{
    const json* value = find_member(object, key);
    if (!value)
        return fallback;
    if (!value->is_boolean())
        return wrong_type(member_path(parent, key), "a boolean", *value);
    return value->get<bool>();
}

std::expected<FontSource, std::string> read_source(const json& object, std::string_view parent)
{
    const std::string path = member_path(parent, "source");
    const json* value = find_member(object, "source");
    if (!value)
        return FontSource::Sub;
    if (!value->is_string())
        return wrong_type(path, "\"sub\" or \"free\"", *value);
    const auto& text = value->get_ref<const std::string&>();
    if (text == "sub")
        return FontSource::Sub;
    if (text == "free")
        return FontSource::Free;
    return Problem("unknown variant `" + text + "` at `" + path + "`, expected `sub` or `free`");
}

/// The array member `key`; absent gives none when `required` is false.
std::expected<const json*, std::string> array_member(const json& object, std::string_view parent,
                                                     std::string_view key, bool required)
{
    const std::string path = member_path(parent, key);
    const json* value = find_member(object, key);
    if (!value)
        return required ? std::expected<const json*, std::string>(missing(path)) : nullptr;
    if (!value->is_array())
        return wrong_type(path, "an array", *value);
    return value;
}

/// Reads every element of an array with `read_one`, stopping at the first problem.
template<typename T, typename ReadOne>
std::expected<std::vector<T>, std::string> read_elements(const json& array, std::string_view path, ReadOne read_one)
{
    std::vector<T> items;
    items.reserve(array.size());
    for (std::size_t i = 0; i < array.size(); ++i) {
        auto item = read_one(array[i], element_path(path, i));
        if (!item)
            return std::unexpected(std::move(item.error()));
        items.push_back(std::move(*item));
    }
    return items;
}

std::expected<FontFile, std::string> read_file(const json& value, const std::string& path)
{
    if (!value.is_object())
        return wrong_type(path, "an object", value);
    FontFile file;
    const json* index = find_member(value, "index");
    if (!index)
        return missing(member_path(path, "index"));
    if (!index->is_number_integer() || (index->is_number_unsigned() && index->get<std::uint64_t>() > INT64_MAX))
        return wrong_type(member_path(path, "index"), "an integer", *index);
    file.index = index->get<std::int64_t>();
    auto name = required_string(value, path, "name");
    if (!name)
        return std::unexpected(name.error());
    file.name = std::move(*name);
    auto url = optional_string(value, path, "url");
    if (!url)
        return std::unexpected(url.error());
    file.url = std::move(*url);
    return file;
}

std::expected<Font, std::string> read_font(const json& value, const std::string& path)
{
    if (!value.is_object())
        return wrong_type(path, "an object", value);
    Font font;
    std::optional<std::string> problem;
    // Takes a member's value, or remembers the first problem.
    auto take = [&problem](auto read, auto& into) {
        if (problem)
            return;
        if (auto result = read())
            into = std::move(*result);
        else
            problem = std::move(result.error());
    };
    take([&] { return required_string(value, path, "id"); }, font.id);
    take([&] { return required_string(value, path, "name"); }, font.name);
    take([&] { return optional_string(value, path, "name_th"); }, font.name_th);
    take([&] { return optional_string(value, path, "designer_name"); }, font.designer_name);
    take([&] { return read_source(value, path); }, font.source);
    take([&] { return boolean_or(value, path, "billable", true); }, font.billable);
    take([&] { return boolean_or(value, path, "free", false); }, font.free);
    take([&] { return optional_string(value, path, "ver"); }, font.ver);
    take(
        [&]() -> std::expected<std::vector<FontFile>, std::string> {
            auto files = array_member(value, path, "files", true);
            if (!files)
                return std::unexpected(files.error());
            return read_elements<FontFile>(**files, member_path(path, "files"), read_file);
        },
        font.files);
    if (problem)
        return Problem(std::move(*problem));
    return font;
}

std::expected<std::string, std::string> read_favourite(const json& value, const std::string& path)
{
    if (!value.is_string())
        return wrong_type(path, "a string", value);
    return value.get<std::string>();
}

std::expected<RecentUse, std::string> read_recent(const json& value, const std::string& path)
{
    if (!value.is_object())
        return wrong_type(path, "an object", value);
    auto font_id = required_string(value, path, "font_id");
    if (!font_id)
        return std::unexpected(font_id.error());
    auto last_used_at = required_string(value, path, "last_used_at");
    if (!last_used_at)
        return std::unexpected(last_used_at.error());
    return RecentUse{std::move(*font_id), std::move(*last_used_at)};
}

json optional_value(const std::optional<std::string>& value)
{
    return value ? json(*value) : json(nullptr);
}

} // namespace

std::string_view source_name(FontSource source)
{
    return source == FontSource::Free ? "free" : "sub";
}

std::expected<Library, std::string> read_library(const json& value)
{
    if (!value.is_object())
        return wrong_type("library", "an object", value);
    auto fonts = array_member(value, "", "fonts", true);
    if (!fonts)
        return std::unexpected(fonts.error());
    auto favourites = array_member(value, "", "favourites", true);
    if (!favourites)
        return std::unexpected(favourites.error());
    auto recent = array_member(value, "", "recent", false);
    if (!recent)
        return std::unexpected(recent.error());

    Library library;
    auto read_fonts = read_elements<Font>(**fonts, "fonts", read_font);
    if (!read_fonts)
        return std::unexpected(read_fonts.error());
    library.fonts = std::move(*read_fonts);
    auto read_favourites = read_elements<std::string>(**favourites, "favourites", read_favourite);
    if (!read_favourites)
        return std::unexpected(read_favourites.error());
    library.favourites = std::move(*read_favourites);
    if (*recent) {
        auto read_recents = read_elements<RecentUse>(**recent, "recent", read_recent);
        if (!read_recents)
            return std::unexpected(read_recents.error());
        library.recent = std::move(*read_recents);
    }
    return library;
}

std::expected<Library, std::string> read_library_text(std::string_view text)
{
    try {
        return read_library(json::parse(text));
    } catch (const json::exception& error) {
        return std::unexpected(std::string(error.what()));
    }
}

std::string library_to_json_text(const Library& library)
{
    using ordered = nlohmann::ordered_json;
    ordered fonts = ordered::array();
    for (const Font& font : library.fonts) {
        ordered files = ordered::array();
        for (const FontFile& file : font.files)
            files.push_back(ordered{{"index", file.index}, {"name", file.name}, {"url", optional_value(file.url)}});
        fonts.push_back(ordered{{"id", font.id},
                                {"name", font.name},
                                {"name_th", optional_value(font.name_th)},
                                {"designer_name", optional_value(font.designer_name)},
                                {"source", source_name(font.source)},
                                {"billable", font.billable},
                                {"free", font.free},
                                {"ver", optional_value(font.ver)},
                                {"files", std::move(files)}});
    }
    ordered recent = ordered::array();
    for (const RecentUse& use : library.recent)
        recent.push_back(ordered{{"font_id", use.font_id}, {"last_used_at", use.last_used_at}});
    ordered root{{"fonts", std::move(fonts)}, {"favourites", library.favourites}, {"recent", std::move(recent)}};
    return root.dump(-1, ' ', false, ordered::error_handler_t::replace);
}

} // namespace gx::library
