/*
 * Decodes base64 by hand: each character adds six bits to an accumulator, and a byte is taken out
 * once eight are waiting.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace gx::testing {

/// The bytes of a "data:image/png;base64," address, or none for any other text.
inline std::optional<std::string> png_of_data_url(std::string_view address)
{
    constexpr std::string_view prefix = "data:image/png;base64,";
    constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    if (!address.starts_with(prefix))
        return std::nullopt;
    address.remove_prefix(prefix.size());
    std::string bytes;
    std::uint32_t bits = 0;
    int count = 0;
    for (char c : address) {
        if (c == '=')
            break;
        auto value = alphabet.find(c);
        if (value == std::string_view::npos)
            return std::nullopt;
        // For "TW", 19 and 22 give 1238 with count 12; shifting right by the remaining 4 yields
        // 77, 'M'. Bits already used stay above count until the mask drops them.
        bits = (bits << 6) | static_cast<std::uint32_t>(value);
        count += 6;
        if (count >= 8) {
            count -= 8;
            bytes.push_back(static_cast<char>((bits >> count) & 0xFF));
        }
    }
    return bytes;
}

} // namespace gx::testing
