// The function "sub-font": every member operation, named by the body's "action".

#include "answers.h"
#include "bearer.h"
#include "file_bytes.h"
#include "service_impl.h"
#include "usage_events.h"

namespace devservice::detail {
namespace {

// What the handlers need of a signed-in account, copied out so that none of them has to handle the
// token or the session.
struct Member {
    std::string user_id;
    std::string email;
};

// A member's access token that is live; an account with a code factor must have passed it (level 2).
std::optional<Member> member_of(DevService::Impl& service, const httplib::Request& req) {
    // Each lookup runs only when the one before it found something, so a missing token, a refused
    // token and a vanished account all end in the same empty result and the same 401.
    const auto token = bearer_token(req);
    const auto session = token ? service.sessions.check_access(*token, service.now()) : std::nullopt;
    const auto account = session ? service.accounts.find_by_user(session->user_id) : std::nullopt;
    if (!account) return std::nullopt;
    // An account with a verified factor is refused at level 1 just like a stranger. An account
    // without one passes at any level.
    if (account->has_verified_totp() && session->aal < 2) return std::nullopt;
    return Member{account->user_id, account->email};
}

// Keeps only the unreserved URL characters and escapes everything else, "/" included, so an id or
// file name stays a single path segment: "a b/c" becomes "a%20b%2Fc".
std::string percent_encode(std::string_view text) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : text) {
        // Plain char may be signed. As a negative number a byte such as 0xE0 would give a wrong
        // index below; unsigned it gives 14 and 0, hence "%E0".
        const auto b = static_cast<unsigned char>(c);
        if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || c == '-' || c == '_' ||
            c == '.' || c == '~') {
            out.push_back(c);
        } else {
            out.push_back('%');
            out.push_back(digits[b >> 4U]);
            out.push_back(digits[b & 0x0FU]);
        }
    }
    return out;
}

// An absent text becomes JSON null instead of a missing key, so the answer has the same keys for
// each font.
nlohmann::ordered_json optional_text(const std::optional<std::string>& text) {
    return text ? nlohmann::ordered_json(*text) : nlohmann::ordered_json(nullptr);
}

nlohmann::ordered_json font_json(const FontSpec& font, const std::string& base_url) {
    auto files = nlohmann::ordered_json::array();
    for (const auto& file : font.files) {
        // Stays null for a font that is not free, so no public address is announced for its files.
        nlohmann::ordered_json url = nullptr;
        if (font.source == FontSource::Free) {
            // The base must not end in "/", since the path brings its own. Id and name are encoded
            // separately to keep the "/" between them a real separator.
            url = base_url + "/storage/v1/object/public/" + std::string(free_fonts_bucket) + "/" +
                  percent_encode(font.id) + "/" + percent_encode(file.name);
        }
        files.push_back({{"index", file.index}, {"name", file.name}, {"url", url}});
    }
    return {{"id", font.id},
            {"name", font.name},
            {"name_th", optional_text(font.name_th)},
            {"designer_name", optional_text(font.designer_name)},
            {"source", font.source == FontSource::Free ? "free" : "sub"},
            {"billable", font.billable},
            {"free", font.free},
            {"ver", optional_text(font.ver)},
            {"files", std::move(files)}};
}

void answer_list(DevService::Impl& service, const Member& caller, httplib::Response& res) {
    // A member without a library is answered from a default LibrarySpec with status 200, not with
    // an error.
    const LibrarySpec library = service.accounts.library_by_user(caller.user_id).value_or(LibrarySpec{});
    // Read once, before the loop, so that all addresses in one answer share the same base.
    const std::string base = service.base_url();
    auto fonts = nlohmann::ordered_json::array();
    for (const auto& font : library.fonts) fonts.push_back(font_json(font, base));
    auto recent = nlohmann::ordered_json::array();
    for (const auto& r : library.recent) recent.push_back({{"font_id", r.font_id}, {"last_used_at", r.last_used_at}});
    json_answer(res, 200,
                nlohmann::ordered_json{
                    {"fonts", std::move(fonts)}, {"favourites", library.favourites}, {"recent", std::move(recent)}});
}

void answer_favourite(DevService::Impl& service, const Member& caller, const nlohmann::json& body,
                      httplib::Response& res) {
    const auto font_id = string_member(body, "fontId");
    const nlohmann::json* on = member(body, "on");
    // Only a JSON boolean will do: 1 or "true" is refused. The check also guards get<bool>()
    // below, which throws on another type.
    if (!font_id || on == nullptr || !on->is_boolean()) return function_error(res, 400, "invalid_body");
    if (!is_well_formed_font_id(*font_id)) return function_error(res, 400, "invalid_font_id");
    // Any outcome but Done becomes 404, so the answer does not tell the reasons apart.
    if (service.accounts.set_favourite(caller.user_id, *font_id, on->get<bool>()) != FavouriteOutcome::Done) {
        return function_error(res, 404, "not_found");
    }
    json_answer(res, 200, nlohmann::ordered_json{{"ok", true}});
}

// Takes no caller because the answer is the same for everyone, yet handle_sub_font still lets only
// members get this far.
void answer_status(DevService::Impl& service, httplib::Response& res) {
    const Status status = service.settings.status();
    json_answer(res, 200,
                nlohmann::ordered_json{{"app_version", optional_text(status.app_version)},
                                       {"app_min_version", optional_text(status.app_min_version)}});
}

// Unlike the other actions, success is answered with the raw bytes of the file, and its name
// travels in a header.
void answer_download(DevService::Impl& service, const Member& caller, const nlohmann::json& body,
                     httplib::Response& res) {
    const auto font_id = string_member(body, "font_id");
    const nlohmann::json* index = member(body, "file_index");
    // A number with a fraction part, even 1.0, is refused here. An integer that fits no file
    // passes and ends as 404 below.
    if (!font_id || index == nullptr || !index->is_number_integer()) return function_error(res, 400, "invalid_body");
    if (!is_well_formed_font_id(*font_id)) return function_error(res, 400, "invalid_font_id");
    // The lookup takes the caller's id along with the font id, so the result depends on who asks,
    // not on the font alone.
    const auto font = service.accounts.member_font(caller.user_id, *font_id);
    if (!font) return function_error(res, 404, "not_found");
    // Points into font, which therefore has to live until the answer is filled. The loop does not
    // stop at a match, so of two files with the same index the last one wins.
    const FontFileSpec* file = nullptr;
    for (const auto& f : font->files) {
        if (f.index == index->get<std::int64_t>()) file = &f;
    }
    if (file == nullptr) return function_error(res, 404, "not_found");
    const auto bytes = read_file(file->path);
    // The request was valid and the file is listed, so failing to read it is reported as the
    // service's own error.
    if (!bytes) return function_error(res, 500, "file_unavailable");
    res.status = 200;
    res.set_header("x-font-file", file->name);
    res.set_content(*bytes, file->name.ends_with(".otf") ? "font/otf" : "font/ttf");
}

void answer_usage_event(DevService::Impl& service, const Member& caller, const std::string& action,
                        const nlohmann::json& body, httplib::Response& res) {
    auto time = check_usage_event(action, body);
    if (!time) return function_error(res, 400, time.error());
    // The member comes from the checked token, so an id or address written in the body cannot
    // change who is credited. The body is handed on whole beside the checked time.
    service.recorder.add_event({caller.user_id, caller.email, action, body, time->at, time->at_unix});
    json_answer(res, 200, nlohmann::ordered_json{{"ok", true}});
}

}  // namespace

void handle_sub_font(DevService::Impl& service, const httplib::Request& req, httplib::Response& res) {
    const auto caller = member_of(service, req);
    // Comes before the body is parsed, so a caller without a valid session gets 401 whatever was
    // sent.
    if (!caller) return function_error(res, 401, "unauthorized");
    const auto body = parse_json(req.body);
    // Empty both for unparsable text and for a missing action. A present action thus proves that
    // body holds a value, which the calls below rely on when they dereference it.
    const auto action = body ? string_member(*body, "action") : std::nullopt;
    if (!action) return function_error(res, 400, "invalid_body");
    if (*action == "list") return answer_list(service, *caller, res);
    if (*action == "favourite") return answer_favourite(service, *caller, *body, res);
    if (*action == "status") return answer_status(service, res);
    if (*action == "download") return answer_download(service, *caller, *body, res);
    // The usage actions share one handler, which needs the action's name to choose the checks. A
    // name that matches nothing falls through to the 400 below.
    if (is_usage_action(*action)) return answer_usage_event(service, *caller, *action, *body, res);
    function_error(res, 400, "unknown_action");
}

}  // namespace devservice::detail
