#include "lifecycle/pending_sign_out.h"

#include "app/app.h"
#include "auth/auth_client.h"
#include "db/kv.h"
#include "lifecycle/renew_saved_sign_in.h"
#include "session/credentials.h"
#include "session/session_store.h"
#include "state/snapshot_updates.h"

namespace gx::lifecycle {

namespace {

void forget_pending_sign_out(App& app)
{
    auto db = app.state.db().lock();
    db::kv_delete(*db, db::keys::signed_out);
}

void forget_saved_sign_in(App& app)
{
    (void)session::delete_refresh_token(app);
    forget_pending_sign_out(app);
}

/// The renewed session delivers the queue. When the credential store cannot keep the
/// rotated token, the session is still held for this delivery: the old token is no
/// longer accepted, so this is the last chance to send the member's events.
void hold_session(App& app, const auth::Session& session)
{
    if (!session::store_session(app, session))
        app.state.auth().set(session);
}

void deliver_then_end_session(App& app, const auth::Session& renewed, const session::BootstrapSteps& steps,
                              const runtime::CancelToken& cancel)
{
    hold_session(app, renewed);
    if (steps.flush_queue(app, cancel) == queue::FlushOutcome::Finished) {
        // The delivery may have refreshed the session again; end the one held now.
        const std::string token = session::current_access_token(app).value_or(renewed.access_token);
        auth::auth_client(app).logout_request(token, cancel);
        forget_saved_sign_in(app);
    }
    session::clear_session(app);
    state::updates::clear_email(app.state.handle());
}

void finish_with_service(App& app, const session::BootstrapSteps& steps, const runtime::CancelToken& cancel)
{
    RenewedSignIn saved = renew_saved_sign_in(app, cancel);
    switch (saved.kind) {
    case RenewedSignIn::Kind::NoneSaved:
    case RenewedSignIn::Kind::StoreFailed:
        forget_pending_sign_out(app);
        return;
    case RenewedSignIn::Kind::Refused:
        if (saved.refusal.kind == auth::AuthError::Kind::SessionExpired)
            forget_saved_sign_in(app);
        return;
    case RenewedSignIn::Kind::Renewed:
        deliver_then_end_session(app, *saved.session, steps, cancel);
        return;
    }
}

} // namespace

bool sign_out_pending(App& app)
{
    auto db = app.state.db().lock();
    return db::kv_get(*db, db::keys::signed_out).has_value();
}

void complete_pending_sign_out(App& app, const session::BootstrapSteps& steps, const runtime::CancelToken& cancel)
{
    finish_with_service(app, steps, cancel);
    state::updates::show_sign_in_plain(app.state.handle());
}

} // namespace gx::lifecycle
