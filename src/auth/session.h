#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace gx::auth {

/// A signed-in (or half signed-in) session as the authentication service issued it.
struct Session {
    std::string access_token;
    std::string refresh_token;
    std::string user_id;
    /// Empty when the service gave none.
    std::string email;
    /// Ids of the verified one-time-code factors, in the service's order.
    std::vector<std::string> factor_ids;
    /// Unix seconds after which the access token is no longer accepted.
    std::int64_t expires_at = 0;

    friend bool operator==(const Session&, const Session&) = default;
};

} // namespace gx::auth
