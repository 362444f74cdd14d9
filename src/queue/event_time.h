#pragma once

#include <cstdint>
#include <string>

namespace gx::queue {

/// An event time as the service reads it: "2023-11-14T22:13:25Z", UTC.
/// Years 0 to 9999 have four digits; a year outside them keeps all its digits (and its sign),
/// which the service refuses rather than misreads.
[[nodiscard]] std::string format_event_time(std::int64_t unix_seconds);

} // namespace gx::queue
