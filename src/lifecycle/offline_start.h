#pragma once

#include "runtime/cancel.h"
#include "session/bootstrap_steps.h"

namespace gx {
struct App;
}

namespace gx::lifecycle {

/// The start without a connection. When fonts were on, the library opens from its
/// offline copy with those fonts on again (not the held-back ones) and the e-mail of
/// the last sign-in; no session is held until the service answers. Otherwise the
/// sign-in screen explains that the sign-in could not be checked; the saved token stays.
void start_offline(App& app, const session::BootstrapSteps& steps, const runtime::CancelToken& cancel);

} // namespace gx::lifecycle
