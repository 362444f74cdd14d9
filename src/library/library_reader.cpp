/*
 * Turns the library's JSON into typed values and back. Reading goes top down: read_library_value
 * makes one Reader, whose elements() calls a read function for each array item, passing itself
 * along with the path of the item. The Reader carries the failure state, so the read functions ask
 * for their members in a row and test failed() once before using the results. Writing builds the
 * same shape, and the two sides must agree on member names, nulls and source texts, or a stored
 * copy no longer reads.
 */
#include "library/library_reader.h"

#include "base/json_text.h"

#include <cstdint>
#include <limits>

namespace gx::library {

namespace {

using nlohmann::json;

/// Reads members one after another and keeps the description of the first problem;
/// once there is one, every further read gives none.
class Reader {
public:
    // Keeps a reference: the string must outlive the reader, and it is written only when a read
    // fails.
    explicit Reader(std::string& problem) : problem_(problem) {}

    [[nodiscard]] bool failed() const { return failed_; }

    std::optional<std::string> required_string(const json& object, const std::string& parent, std::string_view key)
    {
        const json* value = member(object, parent, key, Presence::Required);
        if (!value)
            return std::nullopt;
        if (!value->is_string())
            return wrong_type(path_of(parent, key), "a string", *value);
        return value->get<std::string>();
    }

    /// Absent and null both give an empty optional inside.
    std::optional<std::optional<std::string>> optional_string(const json& object, const std::string& parent,
                                                              std::string_view key)
    {
        const json* value = member(object, parent, key, Presence::Optional);
        // A null pointer means either an earlier failure or an absent member, so the failure is
        // ruled out first; otherwise it would pass for an empty value.
        if (failed_)
            return std::nullopt;
        if (!value || value->is_null())
            return std::optional<std::string>();
        if (!value->is_string())
            return wrong_type(path_of(parent, key), "a string or null", *value);
        return std::optional<std::string>(value->get<std::string>());
    }

    std::optional<bool> boolean_or(const json& object, const std::string& parent, std::string_view key, bool fallback)
    {
        const json* value = member(object, parent, key, Presence::Optional);
        if (failed_)
            return std::nullopt;
        // Only an absent member takes the fallback; a null is present, is not a boolean, and fails
        // below.
        if (!value)
            return fallback;
        if (!value->is_boolean())
            return wrong_type(path_of(parent, key), "a boolean", *value);
        return value->get<bool>();
    }

    std::optional<std::int64_t> required_integer(const json& object, const std::string& parent, std::string_view key)
    {
        const json* value = member(object, parent, key, Presence::Required);
        if (!value)
            return std::nullopt;
        // The parser stores non-negative integers as unsigned 64-bit, so they need a range check:
        // 9223372036854775807 passes, while 9223372036854775808 is refused rather than turning
        // negative in the conversion. Negative integers are already signed. A number written as
        // 1.0 is a float and is refused too.
        const bool fits = value->is_number_integer() &&
                          (!value->is_number_unsigned() ||
                           value->get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()));
        if (!fits)
            return wrong_type(path_of(parent, key), "an integer", *value);
        return value->get<std::int64_t>();
    }

    std::optional<FontSource> source(const json& object, const std::string& parent)
    {
        const json* value = member(object, parent, "source", Presence::Optional);
        if (failed_)
            return std::nullopt;
        // Absent means Sub, the same default the Font struct has; null is refused as a wrong type.
        if (!value)
            return FontSource::Sub;
        if (!value->is_string())
            return wrong_type(path_of(parent, "source"), "\"sub\" or \"free\"", *value);
        const auto& text = value->get_ref<const std::string&>();
        if (text == "sub")
            return FontSource::Sub;
        if (text == "free")
            return FontSource::Free;
        return fail("unknown variant `" + text + "` at `" + path_of(parent, "source") + "`, expected `sub` or `free`");
    }

    /// The array member `key`; an absent optional one gives an empty array.
    std::optional<const json*> array(const json& object, const std::string& parent, std::string_view key,
                                     bool required)
    {
        // Static because its address is returned and must stay valid after the call.
        static const json empty = json::array();
        const json* value = member(object, parent, key, required ? Presence::Required : Presence::Optional);
        // None is kept for failure; on success the pointer inside is never null.
        if (failed_)
            return std::nullopt;
        if (!value)
            return &empty;
        if (!value->is_array())
            return wrong_type(path_of(parent, key), "an array", *value);
        return value;
    }

    /// Every element of an array member read with `read_one`, stopping at the first problem.
    template<typename T, typename ReadOne>
    std::optional<std::vector<T>> elements(const json& object, const std::string& parent, std::string_view key,
                                           bool required, ReadOne read_one)
    {
        auto items_json = array(object, parent, key, required);
        if (!items_json)
            return std::nullopt;
        // Items are named by position, so the second font is "fonts[1]" and the first file in it
        // "fonts[1].files[0]".
        const std::string path = path_of(parent, key);
        std::vector<T> items;
        items.reserve((*items_json)->size());
        for (std::size_t i = 0; i < (*items_json)->size(); ++i) {
            // `read_one` must report its problem to this reader before giving none; otherwise the
            // caller's failed() check would miss it and use an empty result.
            auto item = read_one(*this, (**items_json)[i], path + "[" + std::to_string(i) + "]");
            if (!item)
                return std::nullopt;
            items.push_back(std::move(*item));
        }
        return items;
    }

    // Called before members are looked up: a lookup in an array or a string finds nothing, and the
    // fault would be reported as a missing field instead of a wrong type.
    bool expect_object(const json& value, const std::string& path)
    {
        if (value.is_object())
            return true;
        wrong_type(path, "an object", value);
        return false;
    }

    std::nullopt_t wrong_type(const std::string& path, std::string_view expected, const json& found)
    {
        // For example "invalid type at `fonts[0].id`: expected a string, found number".
        return fail("invalid type at `" + path + "`: expected " + std::string(expected) + ", found " +
                    found.type_name());
    }

private:
    enum class Presence { Optional, Required };

    static std::string path_of(const std::string& parent, std::string_view key)
    {
        // An empty parent is the top level, giving "fonts" rather than ".fonts".
        return parent.empty() ? std::string(key) : parent + "." + std::string(key);
    }

    // The pointer refers into `object` and lives only as long as it does. Null stands for an
    // earlier failure, a missing required member (reported here) or an absent optional one.
    const json* member(const json& object, const std::string& parent, std::string_view key, Presence presence)
    {
        if (failed_)
            return nullptr;
        auto it = object.find(key);
        if (it != object.end())
            return &*it;
        if (presence == Presence::Required)
            fail("missing field `" + path_of(parent, key) + "`");
        return nullptr;
    }

    std::nullopt_t fail(std::string problem)
    {
        // Later problems must not replace the first, which is the one the caller is promised.
        if (!failed_)
            problem_ = std::move(problem);
        failed_ = true;
        return std::nullopt;
    }

    std::string& problem_;
    bool failed_ = false;
};

std::optional<FontFile> read_file(Reader& reader, const json& value, const std::string& path)
{
    if (!reader.expect_object(value, path))
        return std::nullopt;
    auto index = reader.required_integer(value, path, "index");
    auto name = reader.required_string(value, path, "name");
    auto url = reader.optional_string(value, path, "url");
    // One test covers the three reads: when nothing failed, each of them holds a value and can be
    // dereferenced. A null or absent url is still a value here, an empty optional inside a filled
    // one.
    if (reader.failed())
        return std::nullopt;
    return FontFile{*index, std::move(*name), std::move(*url)};
}

std::optional<Font> read_font(Reader& reader, const json& value, const std::string& path)
{
    if (!reader.expect_object(value, path))
        return std::nullopt;
    // The order of these reads decides which fault is reported: a font lacking both "id" and
    // "files" is described by its "id".
    auto id = reader.required_string(value, path, "id");
    auto name = reader.required_string(value, path, "name");
    auto name_th = reader.optional_string(value, path, "name_th");
    auto designer = reader.optional_string(value, path, "designer_name");
    auto source = reader.source(value, path);
    auto billable = reader.boolean_or(value, path, "billable", true);
    auto free = reader.boolean_or(value, path, "free", false);
    auto ver = reader.optional_string(value, path, "ver");
    auto files = reader.elements<FontFile>(value, path, "files", true, read_file);
    if (reader.failed())
        return std::nullopt;
    // Filled by position, so the order must follow the members of Font; swapping `billable` and
    // `free` would still compile.
    return Font{std::move(*id),     std::move(*name), std::move(*name_th), std::move(*designer), *source,
                *billable,          *free,            std::move(*ver),     std::move(*files)};
}

std::optional<std::string> read_favourite(Reader& reader, const json& value, const std::string& path)
{
    if (!value.is_string())
        return reader.wrong_type(path, "a string", value);
    return value.get<std::string>();
}

// The time stays as text and is not checked here, so an unreadable one does not fail the library;
// merging skips it.
std::optional<RecentUse> read_recent(Reader& reader, const json& value, const std::string& path)
{
    if (!reader.expect_object(value, path))
        return std::nullopt;
    auto font_id = reader.required_string(value, path, "font_id");
    auto last_used_at = reader.required_string(value, path, "last_used_at");
    if (reader.failed())
        return std::nullopt;
    return RecentUse{std::move(*font_id), std::move(*last_used_at)};
}

json optional_value(const std::optional<std::string>& value)
{
    // Writes an explicit null, which optional_string reads back as an empty value.
    return value ? json(*value) : json(nullptr);
}

} // namespace

std::string_view source_name(FontSource source)
{
    // These texts must stay the ones Reader::source accepts, since the offline copy is read back
    // through it.
    return source == FontSource::Free ? "free" : "sub";
}

std::optional<Library> read_library_value(const json& value, std::string& problem)
{
    Reader reader(problem);
    if (!reader.expect_object(value, "library"))
        return std::nullopt;
    // The empty parent makes the paths start at the member name. Only "recent" may be absent, and
    // it then becomes an empty list.
    auto fonts = reader.elements<Font>(value, "", "fonts", true, read_font);
    auto favourites = reader.elements<std::string>(value, "", "favourites", true, read_favourite);
    auto recent = reader.elements<RecentUse>(value, "", "recent", false, read_recent);
    if (reader.failed())
        return std::nullopt;
    return Library{std::move(*fonts), std::move(*favourites), std::move(*recent)};
}

std::string library_to_json_text(const Library& library)
{
    using ordered = nlohmann::ordered_json;
    // Starts as an array on purpose: a default JSON value is null, so a library without fonts
    // would be written as null and refused on reading. The same holds for `files` and `recent`.
    // The ordered type keeps members as inserted, where the plain one sorts them by name.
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
    return base::json_text(root);
}

} // namespace gx::library
