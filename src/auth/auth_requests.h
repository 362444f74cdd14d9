#pragma once

#include "http/request.h"

#include <cstdint>
#include <string>

namespace gx::auth {

/// Where the authentication service lives and the key it expects.
struct AuthEndpoint {
    /// The service base URL, without a trailing "/".
    std::string base_url;
    std::string api_key;
};

/// The refresh-token grant gives up after this, well inside the client's 20 seconds,
/// so a refresh before a service call does not hold the program for long.
inline constexpr runtime::Millis refresh_grant_limit{8'000};

/// Most bytes of an answer of the authentication service; its answers are a few kilobytes.
inline constexpr std::uint64_t auth_answer_cap = 1ULL << 20;

// The five requests, exactly as sent: address, headers in order, compact JSON body.

[[nodiscard]] http::Request password_grant_request(const AuthEndpoint& endpoint, const std::string& email,
                                                   const std::string& password);
[[nodiscard]] http::Request refresh_grant_request(const AuthEndpoint& endpoint, const std::string& refresh_token);
[[nodiscard]] http::Request challenge_factor_request(const AuthEndpoint& endpoint, const std::string& access_token,
                                                     const std::string& factor_id);
[[nodiscard]] http::Request verify_factor_request(const AuthEndpoint& endpoint, const std::string& access_token,
                                                  const std::string& factor_id, const std::string& challenge_id,
                                                  const std::string& code);
[[nodiscard]] http::Request logout_request(const AuthEndpoint& endpoint, const std::string& access_token);

} // namespace gx::auth
