/*
 * Runs the steps after a sign-in in a fixed order: member handover, cached library, status
 * request, then one of four endings chosen by the answer. The outside work goes through
 * BootstrapSteps, while the page changes through snapshot updates. A moment captured before the
 * request decides afterwards whether the sign-in still stands.
 */
#include "session/bootstrap.h"

#include "app/app.h"
#include "commands/app_error.h"
#include "fonts/moment.h"
#include "session/member_change.h"
#include "state/snapshot_updates.h"

namespace gx::session {

namespace {

using fonts::IncludeHeldBack;

// Restores without the held-back fonts, since no status answer has confirmed the sign-in; the
// confirmed path includes them.
void show_library_offline(App& app, const BootstrapSteps& steps, const runtime::CancelToken& cancel)
{
    steps.restore_active_fonts(app, IncludeHeldBack::No, cancel);
    state::updates::offline_library(app.state.handle());
}

/// Fonts stay off: only a later confirmed status check turns them on.
void show_status_failure(App& app, const api::ServiceError& error)
{
    state::updates::set_notice(app.state.handle(), commands::to_app_error(error).message,
                               state::updates::EndsLoading::Yes);
}

void show_library_confirmed(App& app, const BootstrapSteps& steps, const runtime::CancelToken& cancel)
{
    state::updates::confirmed_library(app.state.handle());
    steps.restore_active_fonts(app, IncludeHeldBack::Yes, cancel);
    // Whatever the delivery's outcome, the ticker delivers the rest later.
    (void)steps.flush_queue(app, cancel);
    steps.refresh_library(app, cancel);
}

} // namespace

void start_sign_in_bootstrap(App& app)
{
    // The task holds a reference to the app, which must therefore outlive it. The default steps
    // are a temporary that lives until sign_in_bootstrap returns.
    app.tasks.spawn("sign-in bootstrap",
                    [&app](const runtime::CancelToken& cancel) { sign_in_bootstrap(app, BootstrapSteps{}, cancel); });
}

void sign_in_bootstrap(App& app, const BootstrapSteps& steps, const runtime::CancelToken& cancel)
{
    auto& running = app.state.process().bootstraps;
    ++running;
    // Lowers the count on every way out, early returns included; a count rather than a flag lets
    // overlapping bootstraps each keep their share.
    struct Ended {
        std::atomic<int>& running;
        ~Ended() { --running; }
    } ended{running};
    hand_over_to_signed_in_member(app, steps);
    // Captured after the handover, which may itself end the current moment when the member
    // changes, and before the request, so that a sign-out during the wait is noticed.
    const fonts::Moment moment = fonts::capture_moment(app);
    steps.load_cached_library(app);

    auto status = steps.request_status(app, cancel);
    // Signed out (or quit) while the service was asked: the sign-in is over.
    if (!fonts::still_holds(app, moment))
        return;
    // Only an offline error leads to the offline library; every other kind shows its notice and
    // restores no fonts.
    if (!status) {
        if (status.error().kind == api::ServiceError::Kind::Offline)
            show_library_offline(app, steps, cancel);
        else
            show_status_failure(app, status.error());
        return;
    }
    if (steps.is_outdated(*status)) {
        steps.outdated_transition(app);
        return;
    }
    show_library_confirmed(app, steps, cancel);
}

} // namespace gx::session
