#pragma once

#include "runtime/cancel.h"

#include <chrono>
#include <cstdint>

namespace gx::runtime {

using Millis = std::chrono::milliseconds;

/// The source of time for everything that waits or dates something.
/// Injected, so tests run ticks, heartbeats and expiries in virtual time.
class Clock {
public:
    virtual ~Clock() = default;

    /// Local unix time in whole seconds; 0 when the clock is before 1970.
    [[nodiscard]] virtual std::int64_t now_unix() const = 0;

    /// A monotonic reading for measuring intervals.
    [[nodiscard]] virtual Millis monotonic() const = 0;

    /// Waits for `duration`, or less when `cancel` fires first.
    /// Returns false when the wait was cut short by cancellation.
    virtual bool sleep_for(Millis duration, const CancelToken& cancel) = 0;
};

/// The real clock of the machine.
class SystemClock final : public Clock {
public:
    [[nodiscard]] std::int64_t now_unix() const override;
    [[nodiscard]] Millis monotonic() const override;
    bool sleep_for(Millis duration, const CancelToken& cancel) override;
};

} // namespace gx::runtime
