#pragma once

// What tests change about the service's answers: status, token lifetime, clock offset, limits.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>

#include "devservice/dev_service.h"

namespace devservice::detail {

class Settings {
public:
    /// Unix seconds of the service clock: the real clock plus the offset.
    [[nodiscard]] std::int64_t now() const {
        const auto real = std::chrono::system_clock::now().time_since_epoch();
        return std::chrono::duration_cast<std::chrono::seconds>(real).count() + date_offset_.load();
    }
    void set_date_offset(std::int64_t seconds) { date_offset_.store(seconds); }
    [[nodiscard]] std::int64_t date_offset() const { return date_offset_.load(); }

    void set_token_lifetime(std::int64_t seconds) { token_lifetime_.store(seconds); }
    [[nodiscard]] std::int64_t token_lifetime() const { return token_lifetime_.load(); }

    void set_status(Status status) {
        const std::scoped_lock lock(mutex_);
        status_ = std::move(status);
    }
    [[nodiscard]] Status status() const {
        const std::scoped_lock lock(mutex_);
        return status_;
    }

private:
    std::atomic<std::int64_t> date_offset_{0};
    std::atomic<std::int64_t> token_lifetime_{3600};
    mutable std::mutex mutex_;
    Status status_;
};

}  // namespace devservice::detail
