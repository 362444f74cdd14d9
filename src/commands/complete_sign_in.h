#pragma once

#include "auth/session.h"
#include "commands/app_error.h"

#include <expected>

namespace gx {
struct App;
}

namespace gx::commands {

/// The shared ending of every successful sign-in: keeps the session (a credential
/// store failure answers "keyring_error" and changes nothing else), forgets a pending
/// sign-out, shows the library screen loading and starts the sign-in bootstrap
/// without waiting for it.
[[nodiscard]] std::expected<void, AppError> complete_sign_in(App& app, const auth::Session& session);

} // namespace gx::commands
