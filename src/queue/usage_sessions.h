#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gx {
struct App;
}

// Usage of billable fonts, reported to the service as "session_start", "session_end" and
// "heartbeat" events through the event queue; nothing is ever sent directly.

namespace gx::queue {

/// The ids, in order, without the fonts recorded as not billable. Ids without a record, or whose
/// record cannot be read, count as billable.
[[nodiscard]] std::vector<std::string> billable_only(App& app, const std::vector<std::string>& font_ids);

/// Queues the start of use of the fonts just turned on (or restored); nothing when none is billable.
void report_session_start(App& app, const std::vector<std::string>& font_ids);
/// The same, for the member whose work turned the fonts on.
void report_session_start_for(App& app, const std::optional<std::string>& member,
                              const std::vector<std::string>& font_ids);

/// Queues the end of use of every font of the current member ("quit", "signout", "outdated").
void report_session_end(App& app, std::string_view reason);

/// Queues the end of use of particular fonts ("deactivate"); nothing when none is billable.
void report_session_end(App& app, const std::vector<std::string>& font_ids, std::string_view reason);

} // namespace gx::queue
