#pragma once

#include "api/service_error.h"
#include "runtime/cancel.h"

#include <nlohmann/json.hpp>

#include <expected>

namespace gx {
struct App;
}

namespace gx::api {

/// The authorised call of a member operation on the service function "sub-font":
/// keeps the session fresh, posts the action body, and refreshes and retries exactly
/// once when the service refuses the session. Any task may call it at any time.
[[nodiscard]] std::expected<nlohmann::json, ServiceError> call_action(App& app, const nlohmann::json& body,
                                                                      const runtime::CancelToken& cancel);

} // namespace gx::api
