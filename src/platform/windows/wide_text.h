#pragma once

#include <string>
#include <string_view>

namespace gx::platform::windows {

/// UTF-16 for the wide Windows calls; ill-formed bytes become U+FFFD.
[[nodiscard]] std::wstring to_wide(std::string_view utf8);

/// UTF-8 from what the wide Windows calls return.
[[nodiscard]] std::string to_utf8(std::wstring_view wide);

} // namespace gx::platform::windows
