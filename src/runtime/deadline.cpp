/*
 * Runs the limit as a cancellable sleep on its own thread, which the destructor wakes and joins
 * before the members go.
 */
#include "runtime/deadline.h"

namespace gx::runtime {

Deadline::Deadline(Clock& clock, Millis limit, const CancelToken& parent) : limited_(parent)
{
    timer_ = std::thread([this, &clock, limit, stop = timer_stop_.token()] {
        if (clock.sleep_for(limit, stop)) {
            // Set before cancelling, so whoever sees the token fire because of the limit also
            // reads expired() as true.
            expired_ = true;
            limited_.cancel();
        }
    });
}

Deadline::~Deadline()
{
    timer_stop_.cancel();
    timer_.join();
}

} // namespace gx::runtime
