#pragma once

#include "auth/session.h"
#include "http/answer_texts.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gx::auth {

/// A factor listed on the user.
struct Factor {
    std::string id;
    std::string factor_type;
    std::string status;

    friend bool operator==(const Factor&, const Factor&) = default;
};

/// The answer of both grants and of a factor verification.
struct TokenResponse {
    std::string access_token;
    std::string refresh_token;
    std::optional<std::int64_t> expires_at;
    std::optional<std::int64_t> expires_in;
    std::string user_id;
    std::optional<std::string> email;
    std::vector<Factor> factors;

    friend bool operator==(const TokenResponse&, const TokenResponse&) = default;
};

using http::answer_too_large_text;
using http::unknown_answer_text;

/// Reads a token answer; none when it is not JSON, a required member is missing or
/// null, a member has the wrong type, or a factor is malformed. Unknown members are ignored.
[[nodiscard]] std::optional<TokenResponse> read_token_response(std::string_view body);

/// Reads a challenge answer ({"id": …}) and gives its id.
[[nodiscard]] std::optional<std::string> read_challenge_id(std::string_view body);

/// The session of a token answer. Only verified TOTP factors count; the expiry is
/// "expires_at", else `now_unix` plus "expires_in", else `now_unix` plus 3600.
[[nodiscard]] Session session_from_token(const TokenResponse& token, std::int64_t now_unix);

} // namespace gx::auth
