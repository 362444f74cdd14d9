#pragma once

#include "auth/session.h"
#include "session/credentials.h"

#include <expected>
#include <optional>
#include <string>

namespace gx {
struct App;
}

namespace gx::session {

/// Keeps a new session: saves its refresh token first (a failure changes nothing
/// else), then holds it in AuthState, remembers its e-mail in the database and shows
/// the e-mail. Takes each lock for its own step only.
[[nodiscard]] std::expected<void, StoreFailure> store_session(App& app, const auth::Session& session);

/// Forgets the session held in memory.
void clear_session(App& app);

/// The access token of the held session; none when no session is held.
[[nodiscard]] std::optional<std::string> current_access_token(App& app);

} // namespace gx::session
