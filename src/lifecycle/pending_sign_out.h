#pragma once

#include "runtime/cancel.h"
#include "session/bootstrap_steps.h"

namespace gx {
struct App;
}

namespace gx::lifecycle {

/// Whether a sign-out still has to be finished with the service (key "signed_out").
[[nodiscard]] bool sign_out_pending(App& app);

/// Finishes a sign-out the last run could not: renews the saved sign-in, delivers the
/// member's queue to its end, then ends the session at the service and forgets the
/// saved sign-in. A lost connection or an unfinished delivery keeps both for the next
/// start; a saved sign-in the service refuses is forgotten. Ends on the sign-in screen.
void complete_pending_sign_out(App& app, const session::BootstrapSteps& steps, const runtime::CancelToken& cancel);

} // namespace gx::lifecycle
