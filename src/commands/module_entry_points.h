#pragma once

// The work of the task commands lives in the modules that own it; these are their
// entry points as the command layer calls them.

#include "auth/session.h"
#include "commands/command_result.h"
#include "runtime/cancel.h"

#include <optional>
#include <string>

namespace gx {
struct App;
}

namespace gx::session {
/// Signs in with e-mail and password; answers whether a one-time code is needed.
[[nodiscard]] std::expected<bool, commands::AppError> login(App& app, const std::string& email,
                                                            const std::string& password,
                                                            const runtime::CancelToken& cancel);
[[nodiscard]] std::expected<void, commands::AppError> verify_mfa(App& app, const std::string& code,
                                                                 const runtime::CancelToken& cancel);
/// Asks the authentication service to end a half-finished sign-in; the outcome is ignored.
void sign_out_pending(App& app, const auth::Session& pending, const runtime::CancelToken& cancel);
[[nodiscard]] std::expected<void, commands::AppError> logout(App& app, const runtime::CancelToken& cancel);
} // namespace gx::session

namespace gx::library {
/// Refreshes the library; failures reach the page only through the notice.
void refresh_library(App& app, const runtime::CancelToken& cancel);
[[nodiscard]] std::expected<void, commands::AppError> set_favourite(App& app, const std::string& font_id, bool on,
                                                                    const runtime::CancelToken& cancel);
/// The address of the preview image (a data address).
/// `weight` picks one file's style; none, the font's usual one.
[[nodiscard]] std::expected<std::string, commands::AppError> preview(App& app, const std::string& font_id,
                                                                     const std::optional<std::string>& text,
                                                                     const std::optional<std::string>& weight,
                                                                     const runtime::CancelToken& cancel);
} // namespace gx::library

namespace gx::fonts {
[[nodiscard]] std::expected<void, commands::AppError> activate_font(App& app, const std::string& font_id,
                                                                    const runtime::CancelToken& cancel);
[[nodiscard]] std::expected<void, commands::AppError> deactivate_font(App& app, const std::string& font_id,
                                                                      const runtime::CancelToken& cancel);
/// The font's files with their style names, its scripts and the characters of the
/// preview text it lacks, as JSON for the page.
[[nodiscard]] std::expected<nlohmann::ordered_json, commands::AppError>
font_details(App& app, const std::string& font_id, const std::optional<std::string>& text);
} // namespace gx::fonts
