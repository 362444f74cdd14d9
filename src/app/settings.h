#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace gx::app {

/// The three settings of the program.
struct Settings {
    /// The hosted service, without a trailing "/".
    std::string service_url;
    /// The service's public API key, sent with every request.
    std::string api_key;
    /// The service's web site, without a trailing "/".
    std::string web_url;

    friend bool operator==(const Settings&, const Settings&) = default;
};

/// Built-in defaults: the local stand-in service.
[[nodiscard]] Settings default_settings();

/// Reads an environment variable; none when unset.
using EnvReader = std::function<std::optional<std::string>(const char* name)>;

/// Each setting from the environment (GLYPHIX_SERVICE_URL, GLYPHIX_API_KEY, GLYPHIX_WEB_URL),
/// else from `config_file` ({"service_url", "api_key", "web_url"}) when it exists, else the
/// default. A value that is present but unusable is an error naming it, never replaced.
[[nodiscard]] std::expected<Settings, std::string> load_settings(const EnvReader& env,
                                                                 const std::optional<std::filesystem::path>& config_file);

/// The process environment.
[[nodiscard]] EnvReader process_environment();

} // namespace gx::app
