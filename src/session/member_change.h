#pragma once

#include "session/bootstrap_steps.h"

namespace gx {
struct App;
}

namespace gx::session {

/// Compares the signed-in member with the one who last signed in on this machine.
/// Another member's fonts leave the desktop before their records, offline library
/// and e-mail are deleted, and the page's rows empty; the first member is simply
/// remembered. Queued events stay, whoever caused them. Nothing without a session.
void hand_over_to_signed_in_member(App& app, const BootstrapSteps& steps);

} // namespace gx::session
