#pragma once

#include <filesystem>
#include <optional>

namespace gx::platform {

inline constexpr const char* app_identifier = "com.gx.mgr";

/// The per-user data folder of the program (database, font store, previews);
/// none when the system cannot say where it is.
[[nodiscard]] std::optional<std::filesystem::path> data_folder();

/// The user's fonts folder that fontconfig scans ($XDG_DATA_HOME/fonts); none when
/// it cannot be determined.
[[nodiscard]] std::optional<std::filesystem::path> user_fonts_folder();

/// Where the optional settings file lives; none when it cannot be determined.
[[nodiscard]] std::optional<std::filesystem::path> config_folder();

} // namespace gx::platform
