#pragma once

#include <functional>

namespace gx::platform {

/// Queues `work` for the GTK main loop; any thread. Work still queued when the loop
/// has ended is dropped with the loop's sources.
void post_to_main_loop(std::function<void()> work);

/// Runs `work` now when called on the main loop's thread, else queues it.
void run_on_main_loop(std::function<void()> work);

} // namespace gx::platform
