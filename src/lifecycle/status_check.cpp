#include "lifecycle/status_check.h"

#include "app/app.h"
#include "db/kv.h"
#include "fonts/moment.h"
#include "lifecycle/pending_sign_out.h"
#include "session/bootstrap.h"
#include "state/snapshot_updates.h"

namespace gx::lifecycle {

namespace {

void save_clock_offset(App& app)
{
    const std::int64_t offset = app.state.process().clock_offset.load();
    auto db = app.state.db().lock();
    (void)db::kv_set_i64(*db, db::keys::clock_offset, offset);
}

bool service_confirmed(App& app)
{
    return app.state.handle().with([](const state::HandleData& data) { return data.service_confirmed; });
}

void reconnect(App& app, const session::BootstrapSteps& steps, const runtime::CancelToken& cancel)
{
    state::updates::reconnected(app.state.handle());
    steps.restore_active_fonts(app, fonts::IncludeHeldBack::Yes, cancel);
    steps.refresh_library(app, cancel);
}

} // namespace

void status_check(App& app, const session::BootstrapSteps& steps, const runtime::CancelToken& cancel)
{
    // The sign-in bootstrap checks the status itself and restores the fonts.
    if (sign_out_pending(app) || app.state.process().bootstraps.load() > 0)
        return;
    app.state.process().last_status_check = app.clock.now_unix();

    const fonts::Moment moment = fonts::capture_moment(app);
    auto status = steps.request_status(app, cancel);
    // An answer that arrives after a sign-out, another member or quit belongs to no one.
    if (!status || !fonts::still_holds(app, moment))
        return;
    save_clock_offset(app);

    // The start could not check the sign-in; now that the service answers, it can.
    if (app.state.handle().screen() == state::Screen::Login) {
        session::sign_in_bootstrap(app, steps, cancel);
        return;
    }
    if (steps.is_outdated(*status)) {
        steps.outdated_transition(app);
        return;
    }
    if (!service_confirmed(app))
        reconnect(app, steps, cancel);
}

} // namespace gx::lifecycle
