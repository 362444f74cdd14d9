#pragma once

#include <string>
#include <string_view>

#include "devservice/library.h"

namespace devservice {

/// The Thai sample sentence shown when the member typed nothing.
inline constexpr std::string_view sample_sentence =
    "เป็นมนุษย์สุดประเสริฐเลิศคุณค่า กว่าบรรดาฝูงสัตว์เดรัจฉาน จงฝ่าฟันพัฒนาวิชาการ "
    "อย่าล้างผลาญฤๅเข่นฆ่าบีฑาใคร";

/// Public bucket of ready-made previews.
inline constexpr std::string_view tester_cache_bucket = "tester-cache";

/// The weight of one file: the text after the last "-" of the name without its extension, in lower case;
/// "regular" when the stem has no "-".
[[nodiscard]] std::string file_weight(std::string_view file_name);

/// The weight a preview uses: the first file weight that is "regular" or "normal", else the first file's.
/// Empty when the font has no files.
[[nodiscard]] std::string preview_weight(const FontSpec& font);

/// Object name of a ready-made preview in "tester-cache":
/// "v3/{font id}/{ver}/{weight}/{size}/{first 40 hex digits of SHA-256(text)}.png".
[[nodiscard]] std::string preview_object_name(std::string_view font_id, std::string_view ver,
                                              std::string_view weight, int size, std::string_view text);

}  // namespace devservice
