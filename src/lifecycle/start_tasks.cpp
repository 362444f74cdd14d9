/*
 * Spawns the boot and the focus check as separate tasks; the boot task becomes the ticker once the
 * first screen is decided.
 */
#include "app/app.h"
#include "lifecycle/boot.h"
#include "lifecycle/focus_check.h"
#include "lifecycle/ticker.h"

namespace gx::lifecycle {

void start_boot(App& app)
{
    // The task keeps a reference to `app`, which must outlive it.
    app.tasks.spawn("boot", [&app](const runtime::CancelToken& cancel) {
        const session::BootstrapSteps steps;
        decide_first_screen(app, steps, cancel);
        Ticker(app, steps).run(cancel);
    });
}

void start_focus_check(App& app)
{
    app.tasks.spawn("focus check",
                    [&app](const runtime::CancelToken& cancel) { focus_check(app, session::BootstrapSteps{}, cancel); });
}

} // namespace gx::lifecycle
