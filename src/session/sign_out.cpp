#include "session/sign_out.h"

#include "app/app.h"
#include "auth/auth_client.h"
#include "db/kv.h"
#include "fonts/moment.h"
#include "fonts/registration.h"
#include "queue/flush_queue.h"
#include "queue/usage_sessions.h"
#include "runtime/deadline.h"
#include "session/session_store.h"
#include "state/snapshot_updates.h"

namespace gx::session {

namespace {

enum class Delivery { Complete, Unfinished };

Delivery deliver_queue_within_limit(App& app, const runtime::CancelToken& cancel)
{
    runtime::Deadline deadline(app.clock, sign_out_delivery_limit, cancel);
    auto outcome = queue::flush_queue(app, deadline.token());
    return outcome == queue::FlushOutcome::Finished ? Delivery::Complete : Delivery::Unfinished;
}

void mark_sign_out_pending(App& app)
{
    auto db = app.state.db().lock();
    (void)db::kv_set(*db, db::keys::signed_out, "1");
}

/// Ends the session at the service (with its token as it is, no refresh first) and
/// removes the saved sign-in.
std::expected<void, StoreFailure> end_saved_sign_in(App& app, const runtime::CancelToken& cancel)
{
    if (auto token = current_access_token(app))
        auth::auth_client(app).logout_request(*token, cancel);
    return delete_refresh_token(app);
}

} // namespace

std::expected<void, StoreFailure> sign_out(App& app, const runtime::CancelToken& cancel)
{
    // Work under way stops before the end of use is recorded, so none of it follows the end.
    fonts::end_moment(app);
    queue::report_session_end(app, "signout");
    std::expected<void, StoreFailure> outcome;
    if (deliver_queue_within_limit(app, cancel) == Delivery::Complete)
        outcome = end_saved_sign_in(app, cancel);
    else
        mark_sign_out_pending(app);
    clear_session(app);
    // Again for work that began while the queue was delivered, the session still held.
    fonts::end_moment(app);
    fonts::unregister_all(app);
    state::updates::show_sign_in(app.state.handle(), std::nullopt);
    return outcome;
}

} // namespace gx::session
