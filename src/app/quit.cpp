#include "app/quit.h"

#include "app/app.h"
#include "fonts/registration.h"
#include "queue/flush_queue.h"
#include "queue/usage_sessions.h"
#include "runtime/deadline.h"

#include <cstdio>
#include <cstdlib>

namespace gx::app {

namespace {
constexpr runtime::Millis delivery_limit{2000};

void deliver_queue_within_limit(App& app)
{
    runtime::Deadline deadline(app.clock, delivery_limit);
    auto outcome = queue::flush_queue(app, deadline.token());
    if (outcome == queue::FlushOutcome::Stopped && deadline.expired())
        std::fputs("shutdown: ส่งคิวไม่ทันใน 2s — ส่งต่อตอนเปิดแอปครั้งหน้า\n", stderr);
}
} // namespace

void quit_path(App& app)
{
    if (app.quit_requested.exchange(true))
        return;
    app.shell.hide_windows();
    app.tasks.spawn("shutdown", [&app](const runtime::CancelToken&) { shutdown_task(app); });
}

void shutdown_task(App& app)
{
    app.state.process().quitting = true;
    // Taken under the registration lock: a batch under way ends first, none follows,
    // and no work under way records anything after the end of use.
    app.system_fonts.refuse_from_now();
    queue::report_session_end(app, "quit");
    fonts::unregister_all(app);
    deliver_queue_within_limit(app);
    if (!app.shell.exit_loop(0))
        std::_Exit(0);
}

void on_final_exit(App& app)
{
    app.system_fonts.refuse_from_now();
    if (!app.state.process().quitting)
        queue::report_session_end(app, "quit");
    fonts::unregister_all(app);
}

} // namespace gx::app
