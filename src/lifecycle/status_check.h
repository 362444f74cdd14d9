#pragma once

#include "runtime/cancel.h"
#include "session/bootstrap_steps.h"

namespace gx {
struct App;
}

namespace gx::lifecycle {

/// Asks the service whether this version may go on and acts on the answer: from the
/// sign-in screen the sign-in bootstrap takes over; a version too old stops all font
/// use; a library shown without the service is confirmed, its fonts (held-back ones
/// included) come back on and it is refreshed. Nothing while a sign-out is pending;
/// a failed request changes nothing.
void status_check(App& app, const session::BootstrapSteps& steps, const runtime::CancelToken& cancel);

} // namespace gx::lifecycle
