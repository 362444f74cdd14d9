#include "app/app.h"
#include "db/kv.h"
#include "lifecycle/boot.h"
#include "lifecycle/pending_sign_out.h"
#include "lifecycle/saved_sign_in.h"
#include "queue/previous_run.h"

namespace gx::lifecycle {

namespace {
/// The offset of the last run dates the events queued before the service first answers.
void load_clock_offset(App& app)
{
    std::optional<std::int64_t> stored;
    {
        auto db = app.state.db().lock();
        stored = db::kv_get_i64(*db, db::keys::clock_offset);
    }
    if (stored)
        app.state.process().clock_offset = *stored;
}
} // namespace

void decide_first_screen(App& app, const session::BootstrapSteps& steps, const runtime::CancelToken& cancel)
{
    load_clock_offset(app);
    queue::close_previous_run(app);
    if (sign_out_pending(app)) {
        complete_pending_sign_out(app, steps, cancel);
        return;
    }
    restore_saved_sign_in(app, steps, cancel);
}

} // namespace gx::lifecycle
