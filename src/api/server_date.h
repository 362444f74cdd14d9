#pragma once

#include "http/response.h"

#include <atomic>
#include <cstdint>

namespace gx::api {

/// Measures the clock offset from an answer: when its first "Date" header holds only
/// printable ASCII and tabs and reads (trimmed) as a valid HTTP-date, the offset becomes
/// that instant minus `now_unix`. Otherwise nothing changes. The newest answer wins.
void note_server_date(const http::Headers& headers, std::int64_t now_unix, std::atomic<std::int64_t>& clock_offset);

} // namespace gx::api
