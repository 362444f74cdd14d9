#pragma once

#include "auth/auth_error.h"
#include "auth/auth_requests.h"
#include "auth/session.h"
#include "http/http_client.h"
#include "runtime/cancel.h"
#include "runtime/clock.h"

#include <expected>
#include <memory>
#include <string>

namespace gx {
struct App;
}

namespace gx::auth {

/// The client of the authentication service: the two grants, the challenge and
/// verification of a one-time-code factor, and the sign-out of one session.
/// Holds no session; every request gets its tokens as arguments. Thread-safe.
class AuthClient {
public:
    /// Each request may take 20 seconds in all (the refresh-token grant 8).
    static constexpr runtime::Millis total_limit{20'000};

    /// `clock` dates the sessions made from token answers; it must outlive the client.
    [[nodiscard]] static std::expected<std::unique_ptr<AuthClient>, std::string> create(AuthEndpoint endpoint,
                                                                                        runtime::Clock& clock);

    [[nodiscard]] std::expected<Session, AuthError> password_grant(const std::string& email, const std::string& password,
                                                                   const runtime::CancelToken& cancel) const;
    [[nodiscard]] std::expected<Session, AuthError> refresh_grant(const std::string& refresh_token,
                                                                  const runtime::CancelToken& cancel) const;
    /// The id of the new challenge.
    [[nodiscard]] std::expected<std::string, AuthError> challenge_factor(const std::string& access_token,
                                                                         const std::string& factor_id,
                                                                         const runtime::CancelToken& cancel) const;
    [[nodiscard]] std::expected<Session, AuthError> verify_factor(const std::string& access_token,
                                                                  const std::string& factor_id,
                                                                  const std::string& challenge_id,
                                                                  const std::string& code,
                                                                  const runtime::CancelToken& cancel) const;
    /// Ends the session at the service; waits for the outcome and ignores it.
    void logout_request(const std::string& access_token, const runtime::CancelToken& cancel) const;

private:
    AuthClient(AuthEndpoint endpoint, runtime::Clock& clock, std::unique_ptr<http::HttpClient> http);

    enum class Grant { Password, RefreshToken };
    [[nodiscard]] std::expected<Session, AuthError> token_request(const http::Request& request, Grant grant,
                                                                  const runtime::CancelToken& cancel) const;

    AuthEndpoint endpoint_;
    runtime::Clock& clock_;
    std::unique_ptr<http::HttpClient> http_;
};

/// The process's authentication client, made on first use from the settings.
/// Stops the program when it cannot be made.
[[nodiscard]] AuthClient& auth_client(App& app);

} // namespace gx::auth
