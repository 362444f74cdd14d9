/*
 * Turns parsed JSON into the scripting types and writes service data back as JSON. Each reader
 * fetches members through optional_member or nullable_text, stops at the first member it rejects
 * and returns a message instead of a half-filled value. Results are checked for errors before they
 * are dereferenced, since reading the value of a failed std::expected is undefined. The writers
 * build ordered_json, so members appear in the order written, and a library is written with the
 * member names that library_from_json reads.
 */
#include "spec_json.h"

#include "answers.h"

namespace devservice::detail {
namespace {

using Json = nlohmann::json;
using Error = std::unexpected<std::string>;

// An optional member of the given kind: absent or null gives the fallback; a wrong kind is an error.
template <class T>
std::expected<T, std::string> optional_member(const Json& object, std::string_view name, T fallback) {
    const Json* value = member(object, name);
    if (value == nullptr || value->is_null()) return fallback;
    // The kind is chosen at compile time from T; anything but bool and string is read as an
    // integer. A number written as 3.0 is a float to the parser and falls through to the error.
    if constexpr (std::is_same_v<T, bool>) {
        if (value->is_boolean()) return value->get<bool>();
    } else if constexpr (std::is_same_v<T, std::string>) {
        if (value->is_string()) return value->get<std::string>();
    } else {
        if (value->is_number_integer()) return value->get<T>();
    }
    return Error("\"" + std::string(name) + "\" has the wrong type");
}

// The outer expected carries a wrong type, the inner optional a missing text. Unlike
// optional_member with an empty fallback, this keeps null apart from an empty string.
std::expected<std::optional<std::string>, std::string> nullable_text(const Json& object, std::string_view name) {
    const Json* value = member(object, name);
    if (value == nullptr || value->is_null()) return std::optional<std::string>{};
    if (!value->is_string()) return Error("\"" + std::string(name) + "\" must be a string or null");
    return std::optional<std::string>{value->get<std::string>()};
}

std::expected<FontSpec, std::string> font_from_json(const Json& value) {
    if (!value.is_object()) return Error("a font must be an object");
    FontSpec font;
    // The name is read first because the default id is derived from it and the later messages
    // quote it.
    auto name = optional_member<std::string>(value, "name", "");
    if (!name || name->empty()) return Error("a font needs a \"name\"");
    font.name = *name;
    auto id = optional_member<std::string>(value, "id", font_id_for(font.name));
    auto source = optional_member<std::string>(value, "source", "sub");
    auto name_th = nullable_text(value, "name_th");
    auto designer = nullable_text(value, "designer_name");
    auto ver = nullable_text(value, "ver");
    if (!id || !source || !name_th || !designer || !ver) return Error("font " + font.name + ": wrong member type");
    // Checked before the mapping below, which would take any other word for "sub".
    if (*source != "sub" && *source != "free") return Error("font " + font.name + ": source is \"sub\" or \"free\"");
    font.id = *id;
    font.source = *source == "free" ? FontSource::Free : FontSource::Sub;
    font.name_th = *name_th;
    font.designer_name = *designer;
    font.ver = *ver;
    // The defaults follow the source, so it has to be settled by now: "free" alone gives billable
    // false and free true. Either member can still be set explicitly against the source.
    auto billable = optional_member<bool>(value, "billable", font.source == FontSource::Sub);
    auto free = optional_member<bool>(value, "free", font.source == FontSource::Free);
    if (!billable || !free) return Error("font " + font.name + ": billable and free are booleans");
    font.billable = *billable;
    font.free = *free;
    const Json* files = member(value, "files");
    // Files of another kind are an error here, whereas library_from_json treats a non-array list
    // as empty.
    if (files != nullptr && !files->is_array()) return Error("font " + font.name + ": files must be an array");
    int next_index = 0;
    // Both arms of the conditional yield one Json value, which the loop keeps alive until it ends;
    // a missing list simply runs no rounds.
    for (const auto& f : files != nullptr ? *files : Json::array()) {
        auto path = optional_member<std::string>(f, "path", "");
        // A file without an index follows the one before it: files with no index, index 5 and no
        // index get 0, 5 and 6.
        auto index = optional_member<int>(f, "index", next_index);
        if (!path || path->empty() || !index) return Error("font " + font.name + ": a file needs a \"path\"");
        // The default is the last part of the path, so "fonts/A.ttf" is named "A.ttf". Storage
        // requests for free fonts are matched against this name, not the path.
        auto file_name = optional_member<std::string>(f, "name", std::filesystem::path(*path).filename().string());
        if (!file_name) return Error("font " + font.name + ": file name must be a string");
        font.files.push_back({*index, *file_name, *path});
        next_index = *index + 1;
    }
    return font;
}

}  // namespace

std::expected<AccountSpec, std::string> account_from_json(const Json& value) {
    AccountSpec spec;
    auto email = optional_member<std::string>(value, "email", "");
    auto password = optional_member<std::string>(value, "password", "");
    auto confirmed = optional_member<bool>(value, "confirmed", true);
    auto secret = optional_member<std::string>(value, "totp_secret", "");
    // Wrong types are ruled out before the email is looked at, because the next line dereferences
    // it.
    if (!email || !password || !confirmed || !secret) return Error("account: wrong member type");
    if (email->empty()) return Error("account: \"email\" required");
    spec.email = *email;
    spec.password = *password;
    spec.confirmed = *confirmed ? Confirmed::Yes : Confirmed::No;
    // A shorthand for one verified totp factor. It is placed ahead of those listed in "factors",
    // and both may be given together.
    if (!secret->empty()) spec.factors.push_back({*secret, FactorStatus::Verified, "totp"});
    const Json* factors = member(value, "factors");
    // A "factors" member that is not an array counts as empty.
    for (const auto& f : factors != nullptr && factors->is_array() ? *factors : Json::array()) {
        auto factor_secret = optional_member<std::string>(f, "secret", "");
        auto status = optional_member<std::string>(f, "status", "verified");
        auto type = optional_member<std::string>(f, "factor_type", "totp");
        if (!factor_secret || !status || !type) return Error("factor: wrong member type");
        // Any status text other than "verified" makes the factor unverified.
        spec.factors.push_back(
            {*factor_secret, *status == "verified" ? FactorStatus::Verified : FactorStatus::Unverified, *type});
    }
    return spec;
}

std::expected<LibrarySpec, std::string> library_from_json(const Json& value) {
    if (!value.is_object()) return Error("a library must be an object");
    LibrarySpec library;
    const Json* fonts = member(value, "fonts");
    // Fonts are read in order and the first bad one fails the whole library, with the message of
    // font_from_json passed on as it is.
    for (const auto& f : fonts != nullptr && fonts->is_array() ? *fonts : Json::array()) {
        auto font = font_from_json(f);
        if (!font) return Error(font.error());
        library.fonts.push_back(std::move(*font));
    }
    const Json* favourites = member(value, "favourites");
    // The ids are taken as given and are not compared with the fonts read above.
    for (const auto& id : favourites != nullptr && favourites->is_array() ? *favourites : Json::array()) {
        if (!id.is_string()) return Error("favourites are font ids");
        library.favourites.push_back(id.get<std::string>());
    }
    const Json* recent = member(value, "recent");
    for (const auto& r : recent != nullptr && recent->is_array() ? *recent : Json::array()) {
        // Missing members become empty strings, and the time is kept as text without being parsed.
        auto font_id = optional_member<std::string>(r, "font_id", "");
        auto at = optional_member<std::string>(r, "last_used_at", "");
        if (!font_id || !at) return Error("recent: font_id and last_used_at are strings");
        library.recent.push_back({*font_id, *at});
    }
    return library;
}

std::expected<Fault, std::string> fault_from_json(const Json& value) {
    Fault fault;
    // A real answer of the hosted service by name: its status and body; the other members still apply.
    if (const Json* real = member(value, "real"); real != nullptr) {
        // A "real" that is not a string ends in the same error as an unknown name.
        auto known = real->is_string() ? real_answer(real->get<std::string>()) : std::nullopt;
        if (!known) return Error("fault: unknown \"real\" answer");
        fault = *known;
    }
    // Status and content type fall back to what the fault holds by now, so a named answer with
    // "status" 503 keeps its body and changes only the status. Delays, drop, date and length fall
    // back to fixed values instead and are assigned below in either case.
    auto answer = optional_member<std::string>(value, "answer", "scripted");
    auto status = optional_member<int>(value, "status", fault.status);
    auto content_type = optional_member<std::string>(value, "content_type", fault.content_type);
    auto delay = optional_member<std::int64_t>(value, "delay_ms", 0);
    auto body_delay = optional_member<std::int64_t>(value, "body_delay_ms", 0);
    auto drop = optional_member<std::string>(value, "drop", "no");
    auto date = optional_member<std::string>(value, "date", "present");
    auto length = optional_member<std::string>(value, "length", "actual");
    auto announced = optional_member<std::uint64_t>(value, "announced_length", 0);
    if (!answer || !status || !content_type || !delay || !body_delay || !drop || !date || !length || !announced) {
        return Error("fault: wrong member type");
    }
    // The words are checked before they are mapped, because the conditionals below turn anything
    // they do not recognise into the default.
    if (*answer != "scripted" && *answer != "normal") return Error("fault: answer is \"scripted\" or \"normal\"");
    if (*drop != "no" && *drop != "before_answer" && *drop != "mid_body") {
        return Error("fault: drop is \"no\", \"before_answer\" or \"mid_body\"");
    }
    if (*length != "actual" && *length != "announced" && *length != "endless") {
        return Error("fault: length is \"actual\", \"announced\" or \"endless\"");
    }
    fault.length = *length == "announced" ? BodyLength::Announced
                   : *length == "endless" ? BodyLength::Endless
                                          : BodyLength::Actual;
    fault.announced_length = *announced;
    fault.answer = *answer == "normal" ? Answer::Normal : Answer::Scripted;
    fault.status = *status;
    fault.content_type = *content_type;
    fault.delay = std::chrono::milliseconds(*delay);
    fault.body_delay = std::chrono::milliseconds(*body_delay);
    fault.drop = *drop == "before_answer" ? Drop::BeforeAnswer : *drop == "mid_body" ? Drop::MidBody : Drop::No;
    // Only "absent" leaves the header out; any other text counts as present.
    fault.date = *date == "absent" ? DateHeader::Absent : DateHeader::Present;
    if (const Json* body = member(value, "body"); body != nullptr) {
        // A string is sent as its bare text, without JSON quotes; any other value is sent in its
        // serialised form. Without "body" the text of the named answer stays.
        fault.body = body->is_string() ? body->get<std::string>() : dump_json(*body);
    }
    if (const Json* headers = member(value, "headers"); headers != nullptr && headers->is_object()) {
        for (const auto& [name, header] : headers->items()) {
            if (!header.is_string()) return Error("fault: header values are strings");
            // Appended, so headers the fault already has are kept, even one of the same name.
            fault.headers.emplace_back(name, header.get<std::string>());
        }
    }
    return fault;
}

// A whole new Status is built, so a version left out becomes empty and does not keep an earlier
// value.
std::expected<Status, std::string> status_from_json(const Json& value) {
    auto version = nullable_text(value, "app_version");
    auto minimum = nullable_text(value, "app_min_version");
    if (!version || !minimum) return Error("status: versions are strings or null");
    return Status{*version, *minimum};
}

std::expected<Limit, std::string> limit_from_json(const Json& value) {
    // The fallback of -1 fails the range check, which makes "count" required while 0 stays a valid
    // limit. {"count": 5} means 5 in 60 seconds.
    auto count = optional_member<std::int64_t>(value, "count", -1);
    auto window = optional_member<std::int64_t>(value, "window_seconds", 60);
    if (!count || !window || *count < 0 || *window <= 0) return Error("limit: count >= 0, window_seconds > 0");
    // The sign was checked above; cast unchecked, -1 would become the largest unsigned value.
    return Limit{static_cast<unsigned>(*count), std::chrono::seconds(*window)};
}

nlohmann::ordered_json to_json(const AccountInfo& account) {
    // A braced list whose entries are all pairs starting with a string becomes a JSON object; the
    // vector of ids becomes an array.
    return {{"user_id", account.user_id}, {"email", account.email}, {"factor_ids", account.factor_ids}};
}

nlohmann::ordered_json to_json(const LibrarySpec& library) {
    auto fonts = nlohmann::ordered_json::array();
    for (const auto& font : library.fonts) {
        auto files = nlohmann::ordered_json::array();
        for (const auto& f : font.files) files.push_back({{"index", f.index}, {"name", f.name}, {"path", f.path.string()}});
        // An absent text is written as null, which nullable_text reads back as absent.
        const auto text = [](const std::optional<std::string>& t) {
            return t ? nlohmann::ordered_json(*t) : nlohmann::ordered_json(nullptr);
        };
        fonts.push_back({{"id", font.id},
                         {"name", font.name},
                         {"name_th", text(font.name_th)},
                         {"designer_name", text(font.designer_name)},
                         {"source", font.source == FontSource::Free ? "free" : "sub"},
                         {"billable", font.billable},
                         {"free", font.free},
                         {"ver", text(font.ver)},
                         {"files", std::move(files)}});
    }
    auto recent = nlohmann::ordered_json::array();
    for (const auto& r : library.recent) recent.push_back({{"font_id", r.font_id}, {"last_used_at", r.last_used_at}});
    // The arrays are moved in, as they can be large and are not needed again.
    return {{"fonts", std::move(fonts)}, {"favourites", library.favourites}, {"recent", std::move(recent)}};
}

nlohmann::ordered_json to_json(const RecordedRequest& request) {
    auto headers = nlohmann::ordered_json::array();
    // Each header becomes a two-element array such as ["Accept", "text/html"], because the inner
    // list holds plain strings and not pairs. An array of these keeps the order and repeated
    // names, which an object would not.
    for (const auto& [name, value] : request.headers) headers.push_back({name, value});
    return {{"method", request.method},   {"path", request.path}, {"query", request.query},
            {"headers", std::move(headers)}, {"body", request.body}, {"received_at", request.received_at}};
}

nlohmann::ordered_json to_json(const UsageEvent& event) {
    // Both times are copied from the event; neither is computed from the other here.
    return {{"user_id", event.user_id}, {"email", event.email},   {"action", event.action},
            {"at", event.at},           {"at_unix", event.at_unix}, {"body", event.body}};
}

}  // namespace devservice::detail
