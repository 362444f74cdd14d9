#pragma once

#include <string>
#include <string_view>

namespace gx::http {

enum class KeepSlash { No, Yes };

/// Percent-encodes every byte but the unreserved characters of RFC 3986
/// (letters, digits, "-", ".", "_", "~") and, when asked, "/".
/// Used for names from outside the program placed into an address path.
[[nodiscard]] std::string percent_encode(std::string_view text, KeepSlash keep_slash);

} // namespace gx::http
