/*
 * Makes ready-filled Fault values for tests to queue, and looks up recorded headers. Each maker
 * sets just the fields its case needs and leaves the rest at the defaults of Fault; those with a
 * 200 body build on scripted_answer(). real_answer() turns a name into a complete refusal.
 */
#include "devservice/faults.h"

#include <nlohmann/json.hpp>

#include "devservice/records.h"
#include "ids.h"

namespace devservice {

Fault scripted_answer(int status, std::string body, std::string content_type) {
    Fault fault;
    fault.status = status;
    fault.body = std::move(body);
    fault.content_type = std::move(content_type);
    return fault;
}

Fault error_answer(int status, std::string_view code) {
    Fault fault;
    fault.status = status;
    // Gives a body such as {"error":"not_found"}; the content type stays at its default.
    fault.body = nlohmann::json{{"error", code}}.dump();
    return fault;
}

Fault dropped_connection() {
    Fault fault;
    fault.drop = Drop::BeforeAnswer;
    return fault;
}

Fault lying_length(std::uint64_t announced, std::string body) {
    // The announced length is kept apart from the body: announcing 1000 with the body "abc" stores
    // 1000 beside three real bytes.
    Fault fault = scripted_answer(200, std::move(body));
    fault.length = BodyLength::Announced;
    fault.announced_length = announced;
    return fault;
}

Fault endless_body(std::string piece, std::string content_type) {
    // The body holds a single piece; the Endless mark is what sets it apart from a plain answer.
    Fault fault = scripted_answer(200, std::move(piece), std::move(content_type));
    fault.length = BodyLength::Endless;
    return fault;
}

Fault delayed_answer(std::chrono::milliseconds delay) {
    Fault fault;
    // Normal leaves the route to give its own answer, so no status or body is set here.
    fault.answer = Answer::Normal;
    fault.delay = delay;
    return fault;
}

namespace detail {

// Here rather than beside the library, so the fault scripts build without the rest of
// the stand-in (the Windows build's HTTP tests use them).
std::string lower_ascii(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        // Changes A to Z alone, whatever the locale; the bytes of UTF-8 letters pass through
        // untouched.
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

}  // namespace detail

// Returns nothing for a name not in the table. The name is a lookup key and may differ from the
// code sent: "session_revoked" answers with the code "session_expired", and just the message tells
// the two apart.
std::optional<Fault> real_answer(std::string_view name) {
    struct Known {
        std::string_view name;
        int status;
        nlohmann::ordered_json body;
    };
    const auto refresh_refusal = [](std::string_view code, std::string_view text) {
        // The ordered type keeps the keys in the order written here.
        return nlohmann::ordered_json{{"code", 400}, {"error_code", code}, {"msg", text}};
    };
    const Known known[] = {
        {"session_expired", 400, refresh_refusal("session_expired", "Invalid Refresh Token: Session Expired")},
        {"session_revoked", 400,
         refresh_refusal("session_expired", "Invalid Refresh Token: Session Expired (Revoked by Newer Login)")},
        {"session_not_found", 400, refresh_refusal("session_not_found", "Invalid Refresh Token: No Valid Session Found")},
        {"user_banned", 400, refresh_refusal("user_banned", "Invalid Refresh Token: User Banned")},
        {"validation_failed", 400,
         refresh_refusal("validation_failed", "Invalid Refresh Token: Not Issued By This Server")},
        {"gateway_invalid_jwt", 401, {{"code", 401}, {"message", "Invalid JWT"}}},
        {"gateway_invalid_jwt_format", 401, {{"code", "UNAUTHORIZED_INVALID_JWT_FORMAT"}, {"message", "Invalid JWT"}}},
    };
    for (const auto& k : known) {
        if (k.name == name) return scripted_answer(k.status, k.body.dump());
    }
    return std::nullopt;
}

std::optional<std::string> RecordedRequest::header(std::string_view name) const {
    const std::string wanted = detail::lower_ascii(name);
    for (const auto& [key, value] : headers) {
        // Both sides are lowered, so "Content-Type" finds "content-type". If a header occurs
        // twice, the first one stored is returned.
        if (detail::lower_ascii(key) == wanted) return value;
    }
    return std::nullopt;
}

}  // namespace devservice
