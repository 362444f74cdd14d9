#pragma once

#include "db/connection.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace gx {
struct App;
}

namespace gx::queue {

/// Writes one usage event of `user_id` to the queue. `body` is the JSON object to send (with "action"
/// equal to `action`); `offset` is the clock offset that applied at `at` (local unix seconds).
/// The stored time is `at`, or the newest time already queued for the same user when that is later,
/// so one member's events never go back in time. Takes the connection with the database lock held.
/// Returns the id of the new row, which is also its place in the delivery order.
[[nodiscard]] std::expected<std::int64_t, db::DbError> enqueue(db::Connection& db, std::string_view user_id,
                                                               std::string_view action, const nlohmann::json& body,
                                                               std::int64_t offset, std::int64_t at);

/// Records an event of the current member now: the member of the live session, else the one stored as
/// the last to sign in here, else nobody (then nothing is recorded). Never fails towards the caller; a
/// failed write loses the event with a line on standard error.
void enqueue_event(App& app, std::string_view action, const nlohmann::json& body);

/// The member `enqueue_event` records for now; none when nobody has signed in here.
[[nodiscard]] std::optional<std::string> event_member(App& app);

/// Records an event of `member`, the one whose work caused it; nothing when none.
void enqueue_event_for(App& app, const std::optional<std::string>& member, std::string_view action,
                       const nlohmann::json& body);

} // namespace gx::queue
