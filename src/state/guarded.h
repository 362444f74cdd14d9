#pragma once

#include <mutex>
#include <utility>

namespace gx::state {

/// A value behind its own lock, reached only by copying in and out or by one short
/// step under the lock. Nothing keeps a reference into it after the lock is released,
/// and no step may wait (network, timer, disk) while holding it.
template<typename T>
class Guarded {
public:
    Guarded() = default;
    explicit Guarded(T value) : value_(std::move(value)) {}

    [[nodiscard]] T get() const
    {
        std::scoped_lock lock(mutex_);
        return value_;
    }

    void set(T value)
    {
        std::scoped_lock lock(mutex_);
        value_ = std::move(value);
    }

    /// Runs `step` on the value under the lock and returns what it returns.
    template<typename Step>
    auto with(Step&& step)
    {
        std::scoped_lock lock(mutex_);
        return std::forward<Step>(step)(value_);
    }

    template<typename Step>
    auto with(Step&& step) const
    {
        std::scoped_lock lock(mutex_);
        return std::forward<Step>(step)(std::as_const(value_));
    }

private:
    mutable std::mutex mutex_;
    T value_{};
};

} // namespace gx::state
