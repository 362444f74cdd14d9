#pragma once

#include "api/service_error.h"
#include "runtime/cancel.h"

#include <compare>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace gx {
struct App;
}

namespace gx::api {

/// A program version: three numbers compared major first.
struct Version {
    std::uint32_t major = 0;
    std::uint32_t minor = 0;
    std::uint32_t patch = 0;

    friend auto operator<=>(const Version&, const Version&) = default;
};

/// The three dot-separated numbers of `text`, or none when it is not a version.
[[nodiscard]] std::optional<Version> parse_version(std::string_view text);

/// The service's answer to "status".
struct Status {
    std::optional<std::string> app_version;
    std::optional<std::string> app_min_version;
};

/// Asks the service for the version status and applies the update offer.
[[nodiscard]] std::expected<Status, ServiceError> request_status(App& app, const runtime::CancelToken& cancel);

/// Whether the service no longer accepts this program's version.
[[nodiscard]] bool is_outdated(const Status& status);

/// Stops all font use and shows the update screen.
void outdated_transition(App& app);

} // namespace gx::api
