/*
 * Reads the system clock for dates and the steady clock for intervals, and sleeps in a way a
 * cancel token can interrupt.
 */
#include "runtime/clock.h"

#include <condition_variable>
#include <mutex>

namespace gx::runtime {

std::int64_t SystemClock::now_unix() const
{
    auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                       .count();
    return seconds < 0 ? 0 : seconds;
}

Millis SystemClock::monotonic() const
{
    return std::chrono::duration_cast<Millis>(std::chrono::steady_clock::now().time_since_epoch());
}

bool SystemClock::sleep_for(Millis duration, const CancelToken& cancel)
{
    std::mutex mutex;
    std::condition_variable_any wake;
    std::unique_lock lock(mutex);
    std::stop_token stop = cancel.stop_token();
    // Nothing notifies this local condition and its predicate stays false, so only the timeout or
    // the stop request ends the wait. wait_for then returns false either way, which leaves
    // stop_requested() to decide: a token cancelled beforehand gives false at once.
    return !wake.wait_for(lock, stop, duration, [] { return false; }) && !stop.stop_requested();
}

} // namespace gx::runtime
