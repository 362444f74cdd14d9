#pragma once

// The requests received and the usage events accepted, for tests to inspect.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "devservice/records.h"

namespace devservice::detail {

/// Keeps the newest 50,000 requests and events: enough for any test, bounded for a demo left running.
class Recorder {
public:
    void add_request(RecordedRequest request);
    void add_event(UsageEvent event);
    [[nodiscard]] std::vector<RecordedRequest> requests() const;
    [[nodiscard]] std::vector<UsageEvent> events() const;
    void clear_requests();
    void clear_events();
    [[nodiscard]] bool wait_for_requests(std::size_t count, std::chrono::milliseconds timeout) const;
    [[nodiscard]] bool wait_for_events(std::size_t count, std::chrono::milliseconds timeout) const;

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<RecordedRequest> requests_;
    std::vector<UsageEvent> events_;
};

}  // namespace devservice::detail
