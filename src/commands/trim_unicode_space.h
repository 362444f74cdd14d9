#pragma once

#include <string>
#include <string_view>

namespace gx::commands {

/// Trims Unicode white space from both ends (e-mail addresses, one-time codes, versions).
[[nodiscard]] std::string trim_unicode_space(std::string_view text);

} // namespace gx::commands
