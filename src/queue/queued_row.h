#pragma once

#include "db/connection.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The statements delivery runs on table `queue`. Each takes the connection with the database
// lock held, for that one statement.

namespace gx::queue {

/// One queued event as delivery reads it.
struct QueuedRow {
    std::int64_t id = 0;
    std::string action;
    std::string body;
    std::int64_t at_unix = 0;
    std::int64_t offset = 0;
    std::int64_t attempts = 0;
};

/// The user's oldest row (lowest id); none when there is none or it cannot be read.
[[nodiscard]] std::optional<QueuedRow> oldest_row(db::Connection& db, std::string_view user_id);

/// Removes a row; false when the statement failed (a row already gone is not a failure).
[[nodiscard]] bool delete_row(db::Connection& db, std::int64_t id);

/// Counts one more failed delivery of a row; a failure is ignored.
void count_failed_attempt(db::Connection& db, std::int64_t id);

} // namespace gx::queue
