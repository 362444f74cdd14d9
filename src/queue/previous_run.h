#pragma once

namespace gx {
struct App;
}

namespace gx::queue {

/// At start-up, before fonts are restored: when the member who last signed in here still has fonts
/// recorded as on, the previous run may have ended without closing its usage session, so a
/// "session_end" with reason "quit" is queued for that member, dated at the previous run's last
/// tick (or now when none was recorded). The clock offset must already be loaded.
void close_previous_run(App& app);

} // namespace gx::queue
