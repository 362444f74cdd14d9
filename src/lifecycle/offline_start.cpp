/*
 * Chooses between the sign-in screen and an offline library by whether a font is still recorded as
 * on.
 */
#include "lifecycle/offline_start.h"

#include "app/app.h"
#include "db/kv.h"
#include "lifecycle/fonts_recorded_on.h"
#include "lifecycle/saved_sign_in.h"
#include "state/snapshot_updates.h"

namespace gx::lifecycle {

namespace {
std::optional<std::string> email_of_last_sign_in(App& app)
{
    auto db = app.state.db().lock();
    return db::kv_get(*db, db::keys::email);
}
} // namespace

void start_offline(App& app, const session::BootstrapSteps& steps, const runtime::CancelToken& cancel)
{
    if (!any_font_recorded_on(app)) {
        state::updates::show_sign_in_with_error(app.state.handle(), offline_sign_in_notice);
        return;
    }
    steps.load_cached_library(app);
    steps.restore_active_fonts(app, fonts::IncludeHeldBack::No, cancel);
    // The helper releases its database lock on return, before the handle is updated; the update
    // comes after the cached library and fonts were asked for.
    state::updates::offline_library_at_start(app.state.handle(), email_of_last_sign_in(app));
}

} // namespace gx::lifecycle
