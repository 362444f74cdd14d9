#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace gx {
struct App;
}

namespace gx::queue {

/// Heartbeats are at most this far apart while fonts stay on.
inline constexpr std::int64_t heartbeat_spacing_seconds = 1800;

/// The calendar day a heartbeat belongs to, taken in UTC+7 (days since 1970-01-01 there).
[[nodiscard]] std::int64_t heartbeat_day(std::int64_t unix_seconds);

/// Whether a heartbeat is due at `now`, the last heartbeat decision having been at `last`:
/// 1800 seconds or more later, or on another calendar day in UTC+7.
[[nodiscard]] bool is_heartbeat_due(std::int64_t now, std::int64_t last);

/// The tick loop's memory of the last heartbeat decision. It starts at 0, so the first tick with
/// fonts on sends a heartbeat at once.
struct HeartbeatState {
    std::int64_t last = 0;
};

/// One tick's heartbeat: when a member is signed in, fonts are on and a heartbeat is due, moves
/// `state.last` to `now` and queues a "heartbeat" naming the billable fonts among them (the time
/// moves even when none is billable). Reads the fonts that are on itself.
void report_heartbeat(App& app, HeartbeatState& state, std::int64_t now);

/// The same with the fonts that are on (not held back, in switch-on order) as the tick read them.
void report_heartbeat(App& app, HeartbeatState& state, const std::vector<std::string>& fonts_on, std::int64_t now);

} // namespace gx::queue
