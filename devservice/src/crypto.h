#pragma once

// Hashes, HMAC and random bytes through OpenSSL libcrypto.

#include <cstddef>
#include <string>
#include <string_view>

namespace devservice::detail {

[[nodiscard]] std::string sha1(std::string_view data);
[[nodiscard]] std::string sha256(std::string_view data);
[[nodiscard]] std::string hmac_sha1(std::string_view key, std::string_view data);
[[nodiscard]] std::string hmac_sha256(std::string_view key, std::string_view data);
[[nodiscard]] std::string hex(std::string_view bytes);
[[nodiscard]] std::string base64url(std::string_view bytes);
/// Random bytes from the OpenSSL generator.
[[nodiscard]] std::string random_bytes(std::size_t count);
/// A UUID of version 5 (SHA-1 name-based) in the given namespace.
[[nodiscard]] std::string uuid5(std::string_view namespace_uuid, std::string_view name);
/// A random UUID (version 4).
[[nodiscard]] std::string uuid4();
/// PBKDF2-HMAC-SHA-256; enough for a stand-in that never stores anything on disk.
[[nodiscard]] std::string password_hash(std::string_view password, std::string_view salt);
/// Comparison whose time does not depend on where the texts differ.
[[nodiscard]] bool equal_secrets(std::string_view a, std::string_view b);

}  // namespace devservice::detail
