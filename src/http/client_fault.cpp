/*
 * Prints why an HTTP client could not be made, then aborts without unwinding.
 */
#include "http/client_fault.h"

#include <cstdio>
#include <cstdlib>

namespace gx::http {

void stop_on_client_fault(const std::string& detail)
{
    std::fprintf(stderr, "http: สร้าง HTTP client ไม่สำเร็จ (%s)\n", detail.c_str());
    std::abort();
}

} // namespace gx::http
