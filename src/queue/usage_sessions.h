#pragma once

#include <string_view>

namespace gx {
struct App;
}

namespace gx::queue {

/// Queues the end of the usage session ("quit", "signout", "outdated") for the current member.
void report_session_end(App& app, std::string_view reason);

} // namespace gx::queue
