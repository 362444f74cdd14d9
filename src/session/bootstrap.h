#pragma once

namespace gx {
struct App;
}

namespace gx::session {

/// Starts the work that follows every successful sign-in as a background task and
/// returns without waiting for it.
void start_sign_in_bootstrap(App& app);

} // namespace gx::session
