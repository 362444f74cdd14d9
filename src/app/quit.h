#pragma once

namespace gx {
struct App;
}

namespace gx::app {

/// Hides the window at once and starts the shutdown task; returns without waiting.
void quit_path(App& app);

/// The last work of the program: ends the usage session, takes every font off the
/// desktop, delivers the queue for at most 2 seconds and ends the event loop with 0.
void shutdown_task(App& app);

/// The shell's event loop is ending by any route: make sure no font stays registered.
void on_final_exit(App& app);

} // namespace gx::app
