#pragma once

#include <string>
#include <string_view>

namespace gx::base {

/// The SHA-256 digest of `bytes` as 64 lowercase hexadecimal digits.
[[nodiscard]] std::string sha256_hex(std::string_view bytes);

/// Standard Base64 (RFC 4648 alphabet, with "=" padding), without line breaks.
[[nodiscard]] std::string base64_encode(std::string_view bytes);

} // namespace gx::base
