#pragma once

#include "library/library_reader.h"

#include <expected>

namespace gx::library {

/// `read_library_value` with the problem as the error.
[[nodiscard]] std::expected<Library, std::string> read_library(const nlohmann::json& value);

/// The same from JSON text; text that is not JSON fails with the parser's description.
[[nodiscard]] std::expected<Library, std::string> read_library_text(std::string_view text);

} // namespace gx::library
