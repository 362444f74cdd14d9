#pragma once

#include "auth/auth_error.h"

#include <optional>
#include <string>
#include <string_view>

namespace gx::auth {

/// The body of a failure answer of the authentication service.
struct GoTrueError {
    std::optional<std::string> error;
    std::optional<std::string> error_code;
    std::optional<std::string> msg;
    std::optional<std::string> error_description;
};

/// Reads a failure body; a body that does not read as the record (not JSON, not an
/// object, a member of another type than string or null) has every member absent.
[[nodiscard]] GoTrueError read_gotrue_error(std::string_view body);

enum class RefreshGrant { No, Yes };

/// The failure of a grant: rate limits, unconfirmed e-mail, refused credentials
/// (session_expired for the refresh-token grant, as is every answer of a session the
/// server has ended), a banned member, else server_error with the service's text or
/// "HTTP <status>" (also for the server's own faults, whose text is English).
[[nodiscard]] AuthError map_auth_error(int status, std::string_view body, RefreshGrant refresh_grant);

/// The failure of a factor challenge or verification: wrong or expired codes are
/// invalid_mfa_code, a dead session (or 401) session_expired, the rest as for the
/// password grant.
[[nodiscard]] AuthError map_factor_error(int status, std::string_view body);

} // namespace gx::auth
