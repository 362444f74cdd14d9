#pragma once

#include "runtime/cancel.h"
#include "session/bootstrap_steps.h"

namespace gx {
struct App;
}

namespace gx::lifecycle {

/// Starts the boot task: it decides where the program starts, then runs the ticker
/// for the rest of the process.
void start_boot(App& app);

/// Starts the status check that follows the window gaining focus.
void start_focus_check(App& app);

/// The boot's decision, run to its end: the stored clock offset, the usage session a
/// previous run left open, a sign-out still to finish, then the saved sign-in restored,
/// the offline start or the sign-in screen. Every path ends on a screen.
void decide_first_screen(App& app, const session::BootstrapSteps& steps, const runtime::CancelToken& cancel);

} // namespace gx::lifecycle
