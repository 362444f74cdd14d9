#include "auth/auth_error_mapping.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>

namespace gx::auth {

namespace {

using nlohmann::json;

/// A string member, absent when missing or null; false when of another type.
bool read_member(const json& object, const char* name, std::optional<std::string>& out)
{
    auto it = object.find(name);
    if (it == object.end() || it->is_null())
        return true;
    if (!it->is_string())
        return false;
    out = it->get<std::string>();
    return true;
}

/// "error_code", or "error" when "error_code" is absent.
std::string code_of(const GoTrueError& body)
{
    return body.error_code.value_or(body.error.value_or(""));
}

/// "msg", or "error_description" when "msg" is absent.
std::string text_of(const GoTrueError& body)
{
    return body.msg.value_or(body.error_description.value_or(""));
}

template<std::size_t N>
bool is_one_of(const std::string& value, const std::array<std::string_view, N>& names)
{
    return std::ranges::find(names, value) != names.end();
}

constexpr std::array<std::string_view, 4> refused_credential_codes = {
    "invalid_credentials", "invalid_grant", "refresh_token_not_found", "refresh_token_already_used"};
/// What the authentication server also answers a refresh token of a session it has
/// ended: timed out, inactive or replaced by a newer sign-in, deleted, its member
/// banned, or a token it never issued.
constexpr std::array<std::string_view, 4> dead_refresh_codes = {"session_expired", "session_not_found", "user_banned",
                                                                "validation_failed"};
/// Faults of the server that carry only English text for the member.
constexpr std::array<std::string_view, 2> server_fault_codes = {"request_timeout", "unexpected_failure"};
constexpr std::array<std::string_view, 2> wrong_code_codes = {"mfa_verification_failed", "mfa_challenge_expired"};
/// The pending sign-in cannot go on: the member has to start it again.
constexpr std::array<std::string_view, 5> dead_session_codes = {
    "bad_jwt", "session_not_found", "mfa_factor_not_found", "mfa_ip_address_mismatch", "mfa_verification_rejected"};

} // namespace

GoTrueError read_gotrue_error(std::string_view body)
{
    json root = json::parse(body, nullptr, false);
    if (root.is_discarded() || !root.is_object())
        return {};
    GoTrueError error;
    bool ok = read_member(root, "error", error.error) && read_member(root, "error_code", error.error_code) &&
              read_member(root, "msg", error.msg) && read_member(root, "error_description", error.error_description);
    if (!ok)
        return {};
    return error;
}

AuthError map_auth_error(int status, std::string_view body, RefreshGrant refresh_grant)
{
    GoTrueError error = read_gotrue_error(body);
    std::string code = code_of(error);
    std::string text = text_of(error);
    auto refused = [&] {
        return refresh_grant == RefreshGrant::Yes ? AuthError::session_expired() : AuthError::invalid_credentials();
    };

    if (status == 429 || code == "over_request_rate_limit")
        return AuthError::rate_limited();
    if (code == "email_not_confirmed" || text == "Email not confirmed")
        return AuthError::email_not_confirmed();
    if (is_one_of(code, refused_credential_codes) || text == "Invalid login credentials")
        return refused();
    if (refresh_grant == RefreshGrant::Yes && is_one_of(code, dead_refresh_codes))
        return AuthError::session_expired();
    if (code == "user_banned")
        return AuthError::user_banned();
    if (is_one_of(code, server_fault_codes))
        return AuthError::server_error("HTTP " + std::to_string(status));
    if (!text.empty())
        return AuthError::server_error(text);
    return AuthError::server_error("HTTP " + std::to_string(status));
}

AuthError map_factor_error(int status, std::string_view body)
{
    std::string code = code_of(read_gotrue_error(body));
    if (is_one_of(code, wrong_code_codes))
        return AuthError::invalid_mfa_code();
    if (is_one_of(code, dead_session_codes) || status == 401)
        return AuthError::session_expired();
    return map_auth_error(status, body, RefreshGrant::No);
}

} // namespace gx::auth
