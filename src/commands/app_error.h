#pragma once

#include "api/service_error.h"
#include "auth/auth_error.h"

#include <nlohmann/json.hpp>

#include <string>

namespace gx::commands {

/// The one failure value every command answers: a fixed code the page branches on
/// and a Thai message ready to show.
struct AppError {
    std::string code;
    std::string message;

    friend bool operator==(const AppError&, const AppError&) = default;
};

[[nodiscard]] AppError to_app_error(const api::ServiceError& error);
/// The same for a preview's render request, whose rate limit speaks of previews.
[[nodiscard]] AppError to_preview_error(const api::ServiceError& error);
[[nodiscard]] AppError to_app_error(const auth::AuthError& error);

[[nodiscard]] AppError invalid_font_id_error();
[[nodiscard]] AppError open_failed_error(const std::string& system_text);
[[nodiscard]] AppError keyring_error(const std::string& detail);

/// {"code": …, "message": …} in that order.
[[nodiscard]] nlohmann::ordered_json to_json(const AppError& error);

} // namespace gx::commands
