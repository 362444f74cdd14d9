#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace devservice {

/// Decodes base32 (RFC 4648; case, spaces and "=" padding are ignored).
[[nodiscard]] std::expected<std::string, std::string> decode_base32(std::string_view text);

/// The six-digit TOTP code (RFC 6238: HMAC-SHA-1, 30-second step) of a base32 secret at a unix time.
/// The service checks codes against its own clock (real time plus the Date offset).
[[nodiscard]] std::expected<std::string, std::string> totp_code(std::string_view secret_base32,
                                                                std::int64_t unix_time);

}  // namespace devservice
