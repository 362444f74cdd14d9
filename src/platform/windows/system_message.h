#pragma once

#include <string>

namespace gx::platform::windows {

/// The system's own text for a Win32 error code, in UTF-8, with the code.
[[nodiscard]] std::string system_message(unsigned long code);

} // namespace gx::platform::windows
