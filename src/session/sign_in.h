#pragma once

#include "commands/app_error.h"
#include "runtime/cancel.h"

#include <expected>
#include <string>

namespace gx {
struct App;
}

namespace gx::session {

/// Signs in with e-mail (already trimmed) and password (exactly as typed).
/// An account with verified one-time-code factors waits in MfaPending and the answer
/// is true; otherwise the sign-in completes and the answer is false.
[[nodiscard]] std::expected<bool, commands::AppError> sign_in_with_password(App& app, const std::string& email,
                                                                            const std::string& password,
                                                                            const runtime::CancelToken& cancel);

/// Checks a one-time code (already trimmed) against the waiting sign-in, trying each
/// of its factors in order; the first that accepts completes the sign-in. After a
/// wrong code, a rate limit or a lost connection the waiting sign-in is kept for
/// another try; after any other failure it is gone. Nothing waiting: session_expired.
[[nodiscard]] std::expected<void, commands::AppError> verify_one_time_code(App& app, const std::string& code,
                                                                           const runtime::CancelToken& cancel);

} // namespace gx::session
