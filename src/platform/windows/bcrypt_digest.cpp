// SHA-256 and Base64 from the system (BCrypt, Crypt32), so nothing else is shipped.

#include "base/digest.h"

#include <windows.h>
#include <bcrypt.h>
#include <wincrypt.h>

#include <array>
#include <cstdlib>

namespace gx::base {

namespace {
// Opened once and kept for the life of the process; a provider handle is thread-safe.
BCRYPT_ALG_HANDLE sha256_provider()
{
    static BCRYPT_ALG_HANDLE provider = [] {
        BCRYPT_ALG_HANDLE handle = nullptr;
        if (BCryptOpenAlgorithmProvider(&handle, BCRYPT_SHA256_ALGORITHM, nullptr, 0) < 0)
            std::abort();
        return handle;
    }();
    return provider;
}
} // namespace

std::string sha256_hex(std::string_view bytes)
{
    std::array<unsigned char, 32> digest{};
    // A hash of memory fails only when the system's provider is unusable.
    NTSTATUS status = BCryptHash(sha256_provider(), nullptr, 0,
                                 reinterpret_cast<PUCHAR>(const_cast<char*>(bytes.data())),
                                 static_cast<ULONG>(bytes.size()), digest.data(), static_cast<ULONG>(digest.size()));
    if (status < 0)
        std::abort();
    constexpr char hex[] = "0123456789abcdef";
    std::string text;
    text.reserve(digest.size() * 2);
    for (unsigned char byte : digest) {
        text.push_back(hex[byte >> 4]);
        text.push_back(hex[byte & 0x0f]);
    }
    return text;
}

std::string base64_encode(std::string_view bytes)
{
    if (bytes.empty())
        return {};
    constexpr DWORD flags = CRYPT_STRING_BASE64 | CRYPT_STRING_NOCRLF;
    const auto* data = reinterpret_cast<const BYTE*>(bytes.data());
    const auto size = static_cast<DWORD>(bytes.size());
    DWORD length = 0;
    if (!CryptBinaryToStringA(data, size, flags, nullptr, &length))
        std::abort();
    std::string text(length, '\0');
    if (!CryptBinaryToStringA(data, size, flags, text.data(), &length))
        std::abort();
    text.resize(length);
    return text;
}

} // namespace gx::base
