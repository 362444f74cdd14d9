#pragma once

#include "runtime/cancel.h"

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <utility>

namespace gx::queue {

/// Lets one flush run at a time. Two flushes side by side (the tick and a sign-in, or the tick and
/// the shutdown) would both read the same oldest row and deliver it twice; a second flush therefore
/// waits for the first to end. The wait honours the caller's cancel token and holds no lock.
class FlushSlot {
public:
    /// The slot, held until destroyed.
    class Hold {
    public:
        Hold(Hold&& other) noexcept : slot_(std::exchange(other.slot_, nullptr)) {}
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;
        Hold& operator=(Hold&&) = delete;
        ~Hold()
        {
            if (slot_)
                slot_->release();
        }

    private:
        friend class FlushSlot;
        explicit Hold(FlushSlot& slot) : slot_(&slot) {}
        FlushSlot* slot_;
    };

    /// Waits until the slot is free and takes it; none when `cancel` fired first.
    [[nodiscard]] std::optional<Hold> take(const runtime::CancelToken& cancel);

    /// How many flushes wait for the slot now.
    [[nodiscard]] std::size_t waiting() const;

    /// The one slot of the process.
    static FlushSlot& instance();

private:
    void release();

    mutable std::mutex mutex_;
    std::condition_variable_any free_;
    bool busy_ = false;
    std::size_t waiting_ = 0;
};

} // namespace gx::queue
