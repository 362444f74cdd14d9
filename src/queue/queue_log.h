#pragma once

#include <cstdint>
#include <string_view>

// The queue's diagnostic lines. They go to standard error only; the page is never told.

namespace gx::queue::log {

/// An event could not be written and is lost.
void write_failed(std::string_view action);
/// A row was too old or failed too often and is removed undelivered.
void dropped(std::string_view action, std::int64_t id, std::int64_t attempts, std::int64_t age_seconds);
/// The service will never take this row; it is removed.
void refused(std::string_view action, std::string_view code);
/// A delivery failed; the flush stops and the row is tried again later.
void failed(std::string_view action, std::string_view code);

} // namespace gx::queue::log
