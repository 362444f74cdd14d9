#pragma once

namespace gx {
struct App;
}

namespace gx::lifecycle {

/// Starts the boot task, which decides where the program starts.
void start_boot(App& app);

/// Starts the status check that follows the window gaining focus.
void start_focus_check(App& app);

} // namespace gx::lifecycle
