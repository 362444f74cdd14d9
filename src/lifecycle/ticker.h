#pragma once

#include "queue/heartbeat.h"
#include "runtime/cancel.h"
#include "runtime/clock.h"
#include "session/bootstrap_steps.h"

#include <cstdint>
#include <string>
#include <vector>

namespace gx {
struct App;
}

namespace gx::lifecycle {

/// The pause before every round of the ticker.
inline constexpr runtime::Millis round_pause{30'000};
/// Rounds skipped after a delivery that stopped on a failure (about five minutes).
inline constexpr std::uint64_t delivery_back_off_rounds = 10;
/// With fonts on, the version is checked on every round divisible by this.
inline constexpr std::uint64_t status_check_every_rounds = 2;

/// The background loop of the running program: records when it was last alive,
/// queues heartbeats while billable fonts are on, delivers the queue and, with fonts
/// on, checks the version status. Its memory lasts for its lifetime only.
class Ticker {
public:
    Ticker(App& app, session::BootstrapSteps steps) : app_(app), steps_(std::move(steps)) {}

    /// Pauses, runs a round, and again, until `cancel` fires. A round never overlaps
    /// the next: it waits for its delivery, status request and refresh.
    void run(const runtime::CancelToken& cancel);

    /// One round, at the clock's present time.
    void run_round(const runtime::CancelToken& cancel);

    /// Rounds begun so far; the first round is round 1.
    [[nodiscard]] std::uint64_t round() const { return round_; }

private:
    void record_alive(std::int64_t now);
    [[nodiscard]] std::vector<std::string> read_fonts_on();
    [[nodiscard]] bool is_status_round() const { return round_ % status_check_every_rounds == 0; }
    void signed_out_round(const runtime::CancelToken& cancel);
    void deliver_when_due(const runtime::CancelToken& cancel);

    App& app_;
    session::BootstrapSteps steps_;
    std::uint64_t round_ = 0;
    std::uint64_t next_delivery_round_ = 0;
    queue::HeartbeatState heartbeat_;
};

} // namespace gx::lifecycle
