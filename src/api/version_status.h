#pragma once

#include "api/service_error.h"
#include "api/version.h"
#include "runtime/cancel.h"

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace gx {
struct App;
}

namespace gx::api {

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
