#pragma once

// The names a preview goes by: its text, weight, local cache file and storage object.

#include "library/library.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gx::library {

inline constexpr std::string_view sample_sentence =
    "เป็นมนุษย์สุดประเสริฐเลิศคุณค่า กว่าบรรดาฝูงสัตว์เดรัจฉาน จงฝ่าฟันพัฒนาวิชาการ "
    "อย่าล้างผลาญฤๅเข่นฆ่าบีฑาใคร";
/// Pixels per em asked of the renderer; part of both cache names.
inline constexpr int preview_size = 64;
/// Characters (Unicode scalar values) of text a preview shows at most.
inline constexpr std::size_t preview_text_limit = 120;

struct PreviewText {
    std::string text;
    /// True when the member gave no text and the sample sentence stands in.
    bool is_sample = false;
};

/// The member's text without surrounding white space, or the sample sentence when that
/// leaves nothing; at most the first 120 characters either way.
[[nodiscard]] PreviewText preview_text(const std::optional<std::string>& typed);

/// The weight of one file: the text after the last "-" of its stem, lower-cased, or "regular".
[[nodiscard]] std::string file_weight(std::string_view file_name);

/// The first file weight that is "regular" or "normal", else the first file's; "" without files.
[[nodiscard]] std::string preview_weight(const std::vector<FontFile>& files);

/// "{safe id}-{key8}-64.png" in the local previews folder.
[[nodiscard]] std::string preview_cache_file_name(std::string_view font_id, std::string_view text,
                                                  std::string_view version);
/// The same for one file's weight, asked by name: "{safe id}-{key8}-{weight key8}-64.png".
[[nodiscard]] std::string preview_cache_file_name(std::string_view font_id, std::string_view text,
                                                  std::string_view version, std::string_view weight);

/// "v3/{font id}/{version}/{weight}/64/{key40}.png" in the public bucket "tester-cache".
[[nodiscard]] std::string preview_object_name(std::string_view font_id, std::string_view version,
                                              std::string_view weight, std::string_view text);

} // namespace gx::library
