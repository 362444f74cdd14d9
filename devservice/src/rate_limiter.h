#pragma once

#include <chrono>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

#include "devservice/dev_service.h"

namespace devservice::detail {

/// A sliding-window count of requests per key, on the steady clock (the Date offset does not move it).
class RateLimiter {
public:
    explicit RateLimiter(Limit limit) : limit_(limit) {}

    void set_limit(Limit limit) {
        const std::scoped_lock lock(mutex_);
        limit_ = limit;
        seen_.clear();
    }

    /// Counts the request and tells whether it is within the limit.
    [[nodiscard]] bool allow(std::string_view key) {
        const auto now = std::chrono::steady_clock::now();
        const std::scoped_lock lock(mutex_);
        auto& times = seen_[std::string(key)];
        while (!times.empty() && now - times.front() >= limit_.window) times.pop_front();
        if (times.size() >= limit_.count) return false;
        times.push_back(now);
        return true;
    }

private:
    std::mutex mutex_;
    Limit limit_;
    std::map<std::string, std::deque<std::chrono::steady_clock::time_point>, std::less<>> seen_;
};

}  // namespace devservice::detail
