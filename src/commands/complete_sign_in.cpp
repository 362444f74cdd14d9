/*
 * Storing the session comes first because it is the step that can refuse; the later steps run only
 * once it has succeeded.
 */
#include "commands/complete_sign_in.h"

#include "app/app.h"
#include "db/kv.h"
#include "session/bootstrap.h"
#include "session/session_store.h"
#include "state/snapshot_updates.h"

namespace gx::commands {

std::expected<void, AppError> complete_sign_in(App& app, const auth::Session& session)
{
    if (auto stored = session::store_session(app, session); !stored)
        return std::unexpected(keyring_error(stored.error().detail));
    {
        // The block drops the database lock before the state update and bootstrap below begin.
        auto db = app.state.db().lock();
        db::kv_delete(*db, db::keys::signed_out);
    }
    state::updates::enter_library(app.state.handle());
    session::start_sign_in_bootstrap(app);
    return {};
}

} // namespace gx::commands
