/*
 * Wraps OpenSSL's one-call functions so that callers pass and get std::string values holding raw
 * bytes, and turns such bytes into hex, base64url and UUID text. The public hash functions choose
 * an algorithm and leave the work to digest and hmac; both UUID makers set their marker bits and
 * then share format_uuid. A failed hash gives an empty string, while failing random bytes end the
 * program. No state is kept here between calls.
 */
#include "crypto.h"

#include <array>
#include <cstdint>
#include <exception>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

namespace devservice::detail {
namespace {

const unsigned char* bytes_of(std::string_view text) {
    return reinterpret_cast<const unsigned char*>(text.data());
}

// The buffer fits the largest digest OpenSSL has; size receives the real length, 20 for SHA-1 and
// 32 for SHA-256. The result is built with that length because the bytes may include zeros.
std::string digest(const EVP_MD* md, std::string_view data) {
    std::array<unsigned char, EVP_MAX_MD_SIZE> out{};
    unsigned int size = 0;
    if (EVP_Digest(data.data(), data.size(), out.data(), &size, md, nullptr) != 1) {
        return {};
    }
    return {reinterpret_cast<const char*>(out.data()), size};
}

std::string hmac(const EVP_MD* md, std::string_view key, std::string_view data) {
    std::array<unsigned char, EVP_MAX_MD_SIZE> out{};
    unsigned int size = 0;
    if (HMAC(md, key.data(), static_cast<int>(key.size()), bytes_of(data), data.size(), out.data(), &size) ==
        nullptr) {
        return {};
    }
    return {reinterpret_cast<const char*>(out.data()), size};
}

// Uses the first 16 bytes, which is how the 20 bytes of a SHA-1 are cut for uuid5. Their 32 hex
// digits are grouped 8-4-4-4-12.
std::string format_uuid(std::string bytes) {
    const std::string h = hex(bytes.substr(0, 16));
    return h.substr(0, 8) + "-" + h.substr(8, 4) + "-" + h.substr(12, 4) + "-" + h.substr(16, 4) + "-" +
           h.substr(20, 12);
}

unsigned nibble(char c) {
    if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<unsigned>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return static_cast<unsigned>(c - 'A' + 10);
    return 0;
}

// The 16 bytes of a UUID text; the namespaces are constants of this program.
std::string uuid_bytes(std::string_view text) {
    std::string out;
    // Takes two digits at a time: "6b" becomes the byte 0x6B, and the extra step at the end passes
    // the second digit. The bound keeps text[i + 1] inside the text.
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] == '-') continue;
        out.push_back(static_cast<char>((nibble(text[i]) << 4U) | nibble(text[i + 1])));
        ++i;
    }
    return out;
}

}  // namespace

std::string sha1(std::string_view data) { return digest(EVP_sha1(), data); }
std::string sha256(std::string_view data) { return digest(EVP_sha256(), data); }
std::string hmac_sha1(std::string_view key, std::string_view data) { return hmac(EVP_sha1(), key, data); }
std::string hmac_sha256(std::string_view key, std::string_view data) { return hmac(EVP_sha256(), key, data); }

std::string hex(std::string_view bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const char c : bytes) {
        // Where char is signed, a byte such as 0xE0 would be negative and index outside the table
        // without this cast.
        const auto b = static_cast<unsigned char>(c);
        out.push_back(digits[b >> 4U]);
        out.push_back(digits[b & 0x0FU]);
    }
    return out;
}

std::string base64url(std::string_view bytes) {
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string out;
    std::uint32_t buffer = 0;
    int bits = 0;
    for (const char c : bytes) {
        // Old bits are shifted out at the top, which does no harm: at most 4 are still waiting
        // when the next 8 arrive.
        buffer = (buffer << 8U) | static_cast<unsigned char>(c);
        bits += 8;
        while (bits >= 6) {
            bits -= 6;
            out.push_back(alphabet[(buffer >> static_cast<unsigned>(bits)) & 0x3FU]);
        }
    }
    // The last 2 or 4 bits are filled up with zeros, and no "=" follows. The single byte 0xFF
    // gives "_" for its first six bits and "w" for 11 followed by four zeros.
    if (bits > 0) out.push_back(alphabet[(buffer << static_cast<unsigned>(6 - bits)) & 0x3FU]);
    return out;
}

std::string random_bytes(std::size_t count) {
    std::string out(count, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(out.data()), static_cast<int>(count)) != 1) {
        // The generator of a running system does not fail; a stand-in may stop here.
        std::terminate();
    }
    return out;
}

std::string uuid5(std::string_view namespace_uuid, std::string_view name) {
    // Hashes the namespace as 16 bytes, not as text, followed by the name; the same two inputs
    // give the same UUID.
    std::string bytes = sha1(uuid_bytes(namespace_uuid) + std::string(name));
    // Puts version 5 in the upper half of the byte: 0xA7 becomes 0x57.
    bytes[6] = static_cast<char>((static_cast<unsigned char>(bytes[6]) & 0x0FU) | 0x50U);
    // Sets the top two bits to 10, the UUID variant: 0xFF becomes 0xBF.
    bytes[8] = static_cast<char>((static_cast<unsigned char>(bytes[8]) & 0x3FU) | 0x80U);
    return format_uuid(std::move(bytes));
}

std::string uuid4() {
    std::string bytes = random_bytes(16);
    bytes[6] = static_cast<char>((static_cast<unsigned char>(bytes[6]) & 0x0FU) | 0x40U);
    bytes[8] = static_cast<char>((static_cast<unsigned char>(bytes[8]) & 0x3FU) | 0x80U);
    return format_uuid(std::move(bytes));
}

// Returns 32 raw bytes, not text. The result depends on the password and salt alone, so checking a
// password means repeating the call with the same salt.
std::string password_hash(std::string_view password, std::string_view salt) {
    std::array<unsigned char, 32> out{};
    if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), bytes_of(salt),
                          static_cast<int>(salt.size()), 1000, EVP_sha256(), static_cast<int>(out.size()),
                          out.data()) != 1) {
        return {};
    }
    return {reinterpret_cast<const char*>(out.data()), out.size()};
}

bool equal_secrets(std::string_view a, std::string_view b) {
    // The lengths must match first, because CRYPTO_memcmp reads a.size() bytes from both sides.
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace devservice::detail
