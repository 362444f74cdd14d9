#pragma once

#include "api/service_error.h"
#include "runtime/cancel.h"

#include <nlohmann/json.hpp>

#include <expected>
#include <functional>
#include <string>

namespace gx {
struct App;
}

namespace gx::queue {

enum class FlushOutcome {
    /// Every deliverable event of the signed-in member was delivered or dropped.
    Finished,
    /// Delivery stopped early (offline, a failure, or the caller's time limit); the rest stays queued.
    Stopped,
};

/// Sends one event body to the service under the session of `user_id`, the member who caused it.
using Deliver = std::function<std::expected<nlohmann::json, api::ServiceError>(
    App& app, const std::string& user_id, const nlohmann::json& body, const runtime::CancelToken& cancel)>;

/// Delivers the signed-in member's queued events, oldest first, one request at a time, through the
/// service's authorised call. Rows of other users are never read, sent or dropped. Stops between rows
/// and during a request when `cancel` fires; a request cut short leaves its row as it was.
FlushOutcome flush_queue(App& app, const runtime::CancelToken& cancel);

/// The same with the delivery supplied by the caller (tests script the service's answers through it).
FlushOutcome flush_queue(App& app, const runtime::CancelToken& cancel, const Deliver& deliver);

} // namespace gx::queue
