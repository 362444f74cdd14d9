#pragma once

#include "runtime/cancel.h"
#include "session/bootstrap_steps.h"

namespace gx {
struct App;
}

namespace gx::session {

/// Starts the work that follows every successful sign-in as a background task and
/// returns without waiting for it.
void start_sign_in_bootstrap(App& app);

/// The work after a sign-in, run to its end: hands the machine over from a previous
/// member, shows the cached library, asks for the version status and, by its answer,
/// shows the library offline, with the failure's notice, the update screen, or
/// confirmed with the remembered fonts on, the queue delivered and the library
/// refreshed. Safe to run twice at once.
void sign_in_bootstrap(App& app, const BootstrapSteps& steps, const runtime::CancelToken& cancel);

} // namespace gx::session
