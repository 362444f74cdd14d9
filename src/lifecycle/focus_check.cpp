#include "lifecycle/focus_check.h"

#include "app/app.h"
#include "base/saturating.h"
#include "lifecycle/status_check.h"

namespace gx::lifecycle {

void focus_check(App& app, const session::BootstrapSteps& steps, const runtime::CancelToken& cancel)
{
    // While the boot still decides, it does this work itself; a check beside it would
    // race its renewal of the saved sign-in and confirm a screen not yet shown.
    if (app.state.handle().screen() == state::Screen::Loading)
        return;
    const std::int64_t since = base::saturating_sub(app.clock.now_unix(), app.state.process().last_status_check.load());
    if (since < focus_check_spacing_seconds)
        return;
    status_check(app, steps, cancel);
}

} // namespace gx::lifecycle
