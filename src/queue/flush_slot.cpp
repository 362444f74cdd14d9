/*
 * Guards a busy flag with a mutex: `take` sets it, and the destructor of the returned hold clears
 * it through `release`, which wakes the waiters.
 */
#include "queue/flush_slot.h"

namespace gx::queue {

std::optional<FlushSlot::Hold> FlushSlot::take(const runtime::CancelToken& cancel)
{
    std::unique_lock lock(mutex_);
    std::stop_token stop = cancel.stop_token();
    ++waiting_;
    // A free slot is granted even when cancel has already fired.
    const bool free = free_.wait(lock, stop, [this] { return !busy_; });
    --waiting_;
    if (!free)
        return std::nullopt;
    busy_ = true;
    return Hold(*this);
}

void FlushSlot::release()
{
    {
        std::scoped_lock lock(mutex_);
        busy_ = false;
    }
    free_.notify_all();
}

std::size_t FlushSlot::waiting() const
{
    std::scoped_lock lock(mutex_);
    return waiting_;
}

FlushSlot& FlushSlot::instance()
{
    static FlushSlot slot;
    return slot;
}

} // namespace gx::queue
