#pragma once

// The library's JSON form, read and written. Kept free of std::expected so the fuzz
// target (built with clang, whose library lacks it here) can take this file alone.

#include "library/library.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace gx::library {

/// Reads the "list" answer (or the offline copy) as a `Library`. Unknown members are
/// ignored at every level; a required member that is missing, a member of the wrong type
/// or an unknown "source" fails the whole library: none, with `problem` describing the first fault.
[[nodiscard]] std::optional<Library> read_library_value(const nlohmann::json& value, std::string& problem);

/// The offline copy: every member always written, absent values as null, in the order read.
[[nodiscard]] std::string library_to_json_text(const Library& library);

[[nodiscard]] std::string_view source_name(FontSource source);

} // namespace gx::library
