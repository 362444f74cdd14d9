#pragma once

// Names taken from the service that become parts of paths. Kept free of std::expected
// so the fuzz target (built with clang) can take this file alone.

#include <string>
#include <string_view>

namespace gx::fonts {

/// Keeps ASCII letters, digits, "-", "." and "_", turns every other character into "_"
/// (one for one), strips leading and trailing "."; an empty result is "font.ttf".
/// UTF-8 text: each character, not each byte, gives one "_".
[[nodiscard]] std::string sanitize_file_name(std::string_view text);

/// The first 8 ASCII letters and digits of the user id, in order; others are skipped.
[[nodiscard]] std::string user_folder_key(std::string_view user_id);

} // namespace gx::fonts
