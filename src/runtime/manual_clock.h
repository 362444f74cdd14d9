#pragma once

#include "runtime/clock.h"

#include <condition_variable>
#include <mutex>

namespace gx::runtime {

/// Virtual time for tests: nothing moves until the test calls `advance`.
/// Sleepers wake when virtual time reaches their deadline or when cancelled.
class ManualClock final : public Clock {
public:
    explicit ManualClock(std::int64_t start_unix = 1'700'000'000);

    [[nodiscard]] std::int64_t now_unix() const override;
    [[nodiscard]] Millis monotonic() const override;
    bool sleep_for(Millis duration, const CancelToken& cancel) override;

    /// Moves virtual time forward and wakes every sleeper whose deadline passed.
    void advance(Millis by);
    void set_unix(std::int64_t unix_seconds);

    /// Blocks (in real time, up to `real_timeout`) until at least `count` threads sleep.
    /// Lets a test wait for a task to reach its next wait before advancing time.
    bool wait_for_sleepers(std::size_t count, Millis real_timeout = Millis(10'000));
    [[nodiscard]] std::size_t sleepers() const;

private:
    mutable std::mutex mutex_;
    std::condition_variable_any changed_;
    Millis now_;
    std::size_t sleepers_ = 0;
};

} // namespace gx::runtime
