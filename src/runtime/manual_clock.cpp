/*
 * Keeps time as one millisecond count behind a mutex. Sleepers and the test share a single
 * condition: time changes wake sleepers to recheck their deadlines, and changes in the number of
 * sleepers wake wait_for_sleepers.
 */
#include "runtime/manual_clock.h"

namespace gx::runtime {

ManualClock::ManualClock(std::int64_t start_unix) : now_(Millis(start_unix * 1000)) {}

std::int64_t ManualClock::now_unix() const
{
    std::scoped_lock lock(mutex_);
    // The count is in milliseconds: 1,700,000,001,500 reads as 1,700,000,001 seconds.
    auto seconds = now_.count() / 1000;
    return seconds < 0 ? 0 : seconds;
}

Millis ManualClock::monotonic() const
{
    std::scoped_lock lock(mutex_);
    return now_;
}

bool ManualClock::sleep_for(Millis duration, const CancelToken& cancel)
{
    std::unique_lock lock(mutex_);
    // Fixed once from the time at entry, so several small advances add up: a sleep of 1000 ends
    // after two advances of 500.
    const Millis deadline = now_ + duration;
    ++sleepers_;
    changed_.notify_all();
    std::stop_token stop = cancel.stop_token();
    changed_.wait(lock, stop, [&] { return now_ >= deadline; });
    --sleepers_;
    changed_.notify_all();
    // A deadline that was reached wins over a cancellation, so the result is true when both hold.
    return now_ >= deadline || !stop.stop_requested();
}

void ManualClock::advance(Millis by)
{
    std::scoped_lock lock(mutex_);
    now_ += by;
    changed_.notify_all();
}

void ManualClock::set_unix(std::int64_t unix_seconds)
{
    std::scoped_lock lock(mutex_);
    now_ = Millis(unix_seconds * 1000);
    changed_.notify_all();
}

bool ManualClock::wait_for_sleepers(std::size_t count, Millis real_timeout)
{
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, real_timeout, [&] { return sleepers_ >= count; });
}

std::size_t ManualClock::sleepers() const
{
    std::scoped_lock lock(mutex_);
    return sleepers_;
}

} // namespace gx::runtime
