#pragma once

#include <string>
#include <string_view>

namespace devservice::detail {

/// Namespaces of the name-based ids, fixed so that ids stay the same across runs.
inline constexpr std::string_view font_namespace = "5d0b6c1e-7a42-4c1b-9f3e-2a8d6e4b1c70";
inline constexpr std::string_view user_namespace = "9a3f2e10-4b5c-4d6e-8f70-1b2c3d4e5f60";

/// Stable user id of an e-mail (compared in lower case).
[[nodiscard]] std::string user_id_for(std::string_view email);
[[nodiscard]] std::string lower_ascii(std::string_view text);

}  // namespace devservice::detail
