/*
 * Turns the outcome of renewing the saved sign-in into a screen, an offline start or a completed
 * sign-in. restore_saved_sign_in renews first, drops the outcome if its captured moment no longer
 * holds, then switches on the kind. A renewed session goes to sign_in_again and a refusal to
 * handle_refusal, where an expired session alone deletes the saved token.
 */
#include "lifecycle/saved_sign_in.h"

#include "app/app.h"
#include "commands/app_error.h"
#include "commands/complete_sign_in.h"
#include "fonts/moment.h"
#include "lifecycle/offline_start.h"
#include "lifecycle/renew_saved_sign_in.h"
#include "session/credentials.h"
#include "session/freshness.h"
#include "state/snapshot_updates.h"

namespace gx::lifecycle {

namespace {

// When complete_sign_in fails, its message goes to the sign-in screen; the saved token is not
// deleted here.
void sign_in_again(App& app, const auth::Session& session)
{
    if (auto completed = commands::complete_sign_in(app, session); !completed)
        state::updates::show_sign_in_with_error(app.state.handle(), completed.error().message);
}

void handle_refusal(App& app, const auth::AuthError& refusal, const session::BootstrapSteps& steps,
                    const runtime::CancelToken& cancel)
{
    switch (refusal.kind) {
    // Being offline says nothing about the token, so it stays for a later start.
    case auth::AuthError::Kind::Offline:
        start_offline(app, steps, cancel);
        return;
    case auth::AuthError::Kind::SessionExpired:
        (void)session::delete_refresh_token(app);
        state::updates::show_sign_in_with_error(app.state.handle(), session::session_expired_notice);
        return;
    default:
        // The token stays: a rate limit or a fault of the service says nothing about it.
        state::updates::show_sign_in_with_error(app.state.handle(), commands::to_app_error(refusal).message);
        return;
    }
}

} // namespace

void restore_saved_sign_in(App& app, const session::BootstrapSteps& steps, const runtime::CancelToken& cancel)
{
    // Captured before the request: taken afterwards, it would already include a sign-out made
    // meanwhile, and the check below would let the old answer through.
    const fonts::Moment moment = fonts::capture_moment(app);
    RenewedSignIn saved = renew_saved_sign_in(app, cancel);
    // A sign-out (or quit) while the service was asked wins over the sign-in it answers.
    if (!fonts::still_holds(app, moment))
        return;
    switch (saved.kind) {
    case RenewedSignIn::Kind::StoreFailed:
        state::updates::show_sign_in_with_error(app.state.handle(),
                                                session::store_failure_message({saved.store_detail}));
        return;
    case RenewedSignIn::Kind::NoneSaved:
        state::updates::show_sign_in_plain(app.state.handle());
        return;
    case RenewedSignIn::Kind::Refused:
        handle_refusal(app, saved.refusal, steps, cancel);
        return;
    case RenewedSignIn::Kind::Renewed:
        // A Renewed result is built with its session set, so the dereference is valid.
        sign_in_again(app, *saved.session);
        return;
    }
}

} // namespace gx::lifecycle
