#pragma once

// What a font's characters cover: the scripts the library is about, and the characters
// of a text it lacks.

#include "platform/font_system.h"

#include <string>
#include <string_view>
#include <vector>

namespace gx::fonts {

struct ScriptCoverage {
    bool thai = false;
    bool latin = false;
    bool digits = false;

    friend bool operator==(const ScriptCoverage&, const ScriptCoverage&) = default;
};

/// The union of several files' characters, sorted and merged.
[[nodiscard]] platform::CodePointRanges merged(std::vector<platform::CodePointRanges> parts);

[[nodiscard]] bool has_character(const platform::CodePointRanges& characters, char32_t code);

/// Thai: the consonants, vowels and tone marks of everyday writing; Latin: A–Z and a–z;
/// digits: 0–9.
[[nodiscard]] ScriptCoverage script_coverage(const platform::CodePointRanges& characters);

/// The distinct characters of `text` the font lacks, in the order they first appear;
/// white space never counts, and malformed bytes are skipped.
[[nodiscard]] std::vector<std::string> missing_characters(const platform::CodePointRanges& characters,
                                                          std::string_view text);

} // namespace gx::fonts
