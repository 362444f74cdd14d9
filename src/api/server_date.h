#pragma once

#include "http/response.h"

#include <atomic>
#include <cstdint>

namespace gx {
struct App;
}

namespace gx::api {

/// Measures the clock offset from an answer: when its first "Date" header holds only
/// printable ASCII and tabs and reads (trimmed) as a valid HTTP-date, the offset becomes
/// that instant minus `now_unix`. Otherwise nothing changes. The newest answer wins.
void note_server_date(const http::Headers& headers, std::int64_t now_unix, std::atomic<std::int64_t>& clock_offset);

/// Now on the service's clock: the local clock moved by the measured offset.
[[nodiscard]] std::int64_t service_now(App& app);

} // namespace gx::api
