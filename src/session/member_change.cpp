#include "session/member_change.h"

#include "app/app.h"
#include "db/kv.h"
#include "fonts/moment.h"
#include "queue/signed_in_user.h"
#include "state/snapshot_updates.h"

namespace gx::session {

namespace {
std::optional<std::string> member_last_here(App& app)
{
    auto db = app.state.db().lock();
    return db::kv_get(*db, db::keys::user_id);
}
} // namespace

void hand_over_to_signed_in_member(App& app, const BootstrapSteps& steps)
{
    const std::optional<std::string> member = queue::signed_in_user(app);
    if (!member)
        return;
    const std::optional<std::string> last_here = member_last_here(app);
    if (last_here == member)
        return;
    if (!last_here) {
        auto db = app.state.db().lock();
        (void)db::kv_set(*db, db::keys::user_id, *member);
        return;
    }
    // The previous member's work ends here; then off the desktop, so nothing stays
    // registered that no record remembers.
    fonts::end_moment(app);
    steps.unregister_all(app);
    {
        auto db = app.state.db().lock();
        db::reset_for_user(*db, *member);
    }
    state::updates::empty_rows(app.state.handle());
}

} // namespace gx::session
