/*
 * Carries one failure of the authentication service as a kind and a text. The factory functions
 * keep the two in step: only server_error fills the text, the others leave it empty.
 */
#pragma once

#include <string>

namespace gx::auth {

/// Failures of the authentication service.
struct AuthError {
    enum class Kind {
        InvalidCredentials,
        EmailNotConfirmed,
        RateLimited,
        Offline,
        SessionExpired,
        InvalidMfaCode,
        UserBanned,
        ServerError
    };

    // An AuthError built without a factory counts as a server error with no text.
    Kind kind = Kind::ServerError;
    /// For ServerError: the text shown after the generic prefix.
    std::string text;

    static AuthError invalid_credentials() { return {Kind::InvalidCredentials, {}}; }
    static AuthError email_not_confirmed() { return {Kind::EmailNotConfirmed, {}}; }
    static AuthError rate_limited() { return {Kind::RateLimited, {}}; }
    static AuthError offline() { return {Kind::Offline, {}}; }
    static AuthError session_expired() { return {Kind::SessionExpired, {}}; }
    static AuthError invalid_mfa_code() { return {Kind::InvalidMfaCode, {}}; }
    static AuthError user_banned() { return {Kind::UserBanned, {}}; }
    static AuthError server_error(std::string text) { return {Kind::ServerError, std::move(text)}; }

    // Compares the text too, so two server errors with different texts are unequal.
    friend bool operator==(const AuthError&, const AuthError&) = default;
};

} // namespace gx::auth
