#pragma once

#include "library/library.h"

#include <nlohmann/json.hpp>

#include <expected>
#include <string>
#include <string_view>

namespace gx::library {

/// Reads the "list" answer (or the offline copy) as a `Library`. Unknown members are
/// ignored at every level; a required member that is missing, a member of the wrong type
/// or an unknown "source" fails the whole library with a description of the first problem.
[[nodiscard]] std::expected<Library, std::string> read_library(const nlohmann::json& value);

/// The same from JSON text; text that is not JSON fails with the parser's description.
[[nodiscard]] std::expected<Library, std::string> read_library_text(std::string_view text);

/// The offline copy: every member always written, absent values as null, in the order read.
[[nodiscard]] std::string library_to_json_text(const Library& library);

[[nodiscard]] std::string_view source_name(FontSource source);

} // namespace gx::library
