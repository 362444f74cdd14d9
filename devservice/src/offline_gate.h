#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace devservice::detail {

/// Lets delayed answers end early when the service goes offline.
class OfflineGate {
public:
    void set_offline(bool offline) {
        {
            const std::scoped_lock lock(mutex_);
            offline_ = offline;
        }
        changed_.notify_all();
    }

    /// Waits for the delay; false when the service went offline meanwhile.
    [[nodiscard]] bool wait(std::chrono::milliseconds delay) {
        std::unique_lock lock(mutex_);
        return !changed_.wait_for(lock, delay, [&] { return offline_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool offline_ = false;
};

}  // namespace devservice::detail
