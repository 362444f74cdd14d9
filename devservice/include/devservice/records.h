#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace devservice {

/// One request as received (control requests are not recorded). Header names are kept as sent, but in
/// name order rather than wire order.
struct RecordedRequest {
    std::string method{};
    /// The decoded path, without the query.
    std::string path{};
    /// The query text without "?", as sent.
    std::string query{};
    std::vector<std::pair<std::string, std::string>> headers{};
    std::string body{};
    /// Unix seconds of the service clock when the request arrived.
    std::int64_t received_at = 0;

    /// The first header of that name (case-insensitive), if any.
    [[nodiscard]] std::optional<std::string> header(std::string_view name) const;
};

/// One accepted usage event ("session_start", "session_end", "heartbeat").
struct UsageEvent {
    /// The user of the access token that sent it.
    std::string user_id{};
    std::string email{};
    std::string action{};
    /// The whole body as received, "at" included.
    nlohmann::json body{};
    /// The event time as sent ("2023-11-14T22:13:25Z") and as unix seconds.
    std::string at{};
    std::int64_t at_unix = 0;
};

}  // namespace devservice
