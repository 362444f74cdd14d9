#include "platform/folders.h"

#include <cstdlib>

namespace gx::platform {

namespace {
// The XDG base directory rule: the variable when it holds an absolute path,
// else the fallback below $HOME.
std::optional<std::filesystem::path> xdg_folder(const char* variable, const char* fallback_below_home)
{
    if (const char* value = std::getenv(variable); value && *value) {
        std::filesystem::path path(value);
        if (path.is_absolute())
            return path / app_identifier;
    }
    const char* home = std::getenv("HOME");
    if (!home || !*home || !std::filesystem::path(home).is_absolute())
        return std::nullopt;
    return std::filesystem::path(home) / fallback_below_home / app_identifier;
}
} // namespace

std::optional<std::filesystem::path> data_folder()
{
    return xdg_folder("XDG_DATA_HOME", ".local/share");
}

std::optional<std::filesystem::path> user_fonts_folder()
{
    auto data = data_folder();
    if (!data)
        return std::nullopt;
    return data->parent_path() / "fonts";
}

std::optional<std::filesystem::path> config_folder()
{
    return xdg_folder("XDG_CONFIG_HOME", ".config");
}

} // namespace gx::platform
