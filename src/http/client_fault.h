#pragma once

#include <string>

namespace gx::http {

/// The program cannot work without its HTTP clients: a client that cannot be made is
/// an internal fault. Writes "สร้าง HTTP client ไม่สำเร็จ" (with libcurl's reason) to
/// standard error and stops the process.
[[noreturn]] void stop_on_client_fault(const std::string& detail);

} // namespace gx::http
