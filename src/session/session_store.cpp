/*
 * Puts a session in place and takes it away again. Storing goes from the credential store to
 * memory, the database and the page, so a failed token save leaves the other three untouched.
 */
#include "session/session_store.h"

#include "app/app.h"
#include "db/kv.h"
#include "state/snapshot_updates.h"

namespace gx::session {

std::expected<void, StoreFailure> store_session(App& app, const auth::Session& session)
{
    // The credential store is written outside every lock: it may wait on the desktop.
    if (auto saved = save_refresh_token(app, session.refresh_token); !saved)
        return std::unexpected(saved.error());
    app.state.auth().set(session);
    {
        // The scope frees the database before the page is updated. A failed e-mail write is
        // ignored and the sign-in still succeeds.
        auto db = app.state.db().lock();
        (void)db::kv_set(*db, db::keys::email, session.email);
    }
    state::updates::set_email(app.state.handle(), session.email);
    return {};
}

void clear_session(App& app)
{
    // Forgets only the session in memory; the saved refresh token has to be deleted separately.
    app.state.auth().set(std::nullopt);
}

std::optional<std::string> current_access_token(App& app)
{
    return app.state.auth().with([](const std::optional<auth::Session>& session) -> std::optional<std::string> {
        if (!session)
            return std::nullopt;
        return session->access_token;
    });
}

} // namespace gx::session
