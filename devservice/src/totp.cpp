/*
 * Computes six-digit time-based codes from a base32 secret. totp_code decodes the secret into key
 * bytes, turns the Unix time into a 30-second step and passes both to hotp, which derives the code
 * from an HMAC-SHA1. A secret that cannot be decoded surfaces as the error text of decode_base32.
 */
#include "devservice/totp.h"

#include <array>
#include <cstdio>

#include "crypto.h"

namespace devservice {

std::expected<std::string, std::string> decode_base32(std::string_view text) {
    std::string out;
    std::uint32_t buffer = 0;
    int bits = 0;
    for (const char c : text) {
        if (c == ' ' || c == '=' || c == '-') continue;
        int value = -1;
        if (c >= 'A' && c <= 'Z') value = c - 'A';
        if (c >= 'a' && c <= 'z') value = c - 'a';
        if (c >= '2' && c <= '7') value = c - '2' + 26;
        if (value < 0) return std::unexpected("not base32: unexpected character");
        buffer = (buffer << 5U) | static_cast<std::uint32_t>(value);
        bits += 5;
        // "MY" gives 12 and 24, ten bits in all: the first eight come out as 102, "f", and the two
        // left over are dropped.
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<char>((buffer >> static_cast<unsigned>(bits)) & 0xFFU));
        }
    }
    if (out.empty()) return std::unexpected("not base32: empty secret");
    return out;
}

namespace detail {

// RFC 4226 HOTP with dynamic truncation, six digits.
std::string hotp(std::string_view key, std::uint64_t counter) {
    std::string message(8, '\0');
    // HOTP wants the counter with its most significant byte first.
    for (int i = 7; i >= 0; --i) {
        message[static_cast<std::size_t>(i)] = static_cast<char>(counter & 0xFFU);
        counter >>= 8U;
    }
    const std::string mac = hmac_sha1(key, message);
    if (mac.size() != 20) return {};
    const auto byte = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(mac[i])); };
    const std::size_t offset = byte(19) & 0x0FU;
    // The offset is at most 15, so offset + 3 stays within the 20 bytes.
    const std::uint32_t binary = ((byte(offset) & 0x7FU) << 24U) | (byte(offset + 1) << 16U) |
                                 (byte(offset + 2) << 8U) | byte(offset + 3);
    std::array<char, 8> text{};
    // Zeros in front are kept: 1000042 gives "000042".
    std::snprintf(text.data(), text.size(), "%06u", binary % 1000000U);
    return text.data();
}

std::uint64_t totp_step(std::int64_t unix_time) {
    return unix_time < 0 ? 0 : static_cast<std::uint64_t>(unix_time) / 30U;
}

}  // namespace detail

std::expected<std::string, std::string> totp_code(std::string_view secret_base32, std::int64_t unix_time) {
    auto key = decode_base32(secret_base32);
    if (!key) return std::unexpected(key.error());
    return detail::hotp(*key, detail::totp_step(unix_time));
}

}  // namespace devservice
