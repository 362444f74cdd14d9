#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace gx::library {

/// The bytes of a cached preview, or none when the file cannot be read.
[[nodiscard]] std::optional<std::string> read_cached_preview(const std::filesystem::path& file);

/// Writes a preview so that no reader ever sees it half-written (a ".part" file renamed
/// into place), creating the folder; false when that failed.
bool write_cached_preview(const std::filesystem::path& file, std::string_view bytes);

} // namespace gx::library
