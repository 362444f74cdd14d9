#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace gx::base {

/// Length of the well-formed UTF-8 sequence starting at `i` and its code point in `out`;
/// 0 when the bytes there are not one (truncated, overlong, a surrogate, above U+10FFFF).
[[nodiscard]] std::size_t decode_utf8_at(std::string_view text, std::size_t i, char32_t& out);

/// The UTF-8 bytes of one code point.
[[nodiscard]] std::string encode_utf8(char32_t code);

/// True when every byte of `text` belongs to a well-formed UTF-8 sequence.
[[nodiscard]] bool is_valid_utf8(std::string_view text);

} // namespace gx::base
