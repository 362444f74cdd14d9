#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace devservice::detail {

/// The event time of a valid usage event.
struct EventTime {
    std::string at;
    std::int64_t at_unix = 0;
};

/// Checks a "session_start", "session_end" or "heartbeat" body; the error is the service's code
/// ("invalid_body" or "invalid_font_id").
[[nodiscard]] std::expected<EventTime, std::string> check_usage_event(std::string_view action,
                                                                      const nlohmann::json& body);

[[nodiscard]] bool is_usage_action(std::string_view action);

}  // namespace devservice::detail
