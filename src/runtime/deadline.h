#pragma once

#include "runtime/cancel.h"
#include "runtime/clock.h"

#include <atomic>
#include <thread>

namespace gx::runtime {

/// A time limit on an operation: its token fires when the parent token fires or when
/// `limit` has passed on `clock`, whichever comes first. Destroying the deadline
/// stops its timer; the token then stays as it was.
class Deadline {
public:
    Deadline(Clock& clock, Millis limit, const CancelToken& parent = {});
    Deadline(const Deadline&) = delete;
    Deadline& operator=(const Deadline&) = delete;
    ~Deadline();

    [[nodiscard]] CancelToken token() const { return limited_.token(); }
    /// True when the limit passed before the deadline was destroyed.
    [[nodiscard]] bool expired() const { return expired_.load(); }

private:
    CancelSource limited_;
    CancelSource timer_stop_;
    std::atomic<bool> expired_{false};
    std::thread timer_;
};

} // namespace gx::runtime
