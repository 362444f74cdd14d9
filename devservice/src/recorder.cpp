/*
 * Keeps requests and events in two lists under one mutex. Adding to either list wakes the waiters
 * of both, and each waiter rechecks the size of its own list.
 */
#include "recorder.h"

namespace devservice::detail {
namespace {

constexpr std::size_t kept = 50'000;

template <class T>
void trim(std::vector<T>& records) {
    // Dropping 5,000 of the oldest at once means the rest is shifted down rarely, not on every
    // addition: a full list goes from 50,000 to 45,001 with the new record.
    if (records.size() >= kept) records.erase(records.begin(), records.begin() + kept / 10);
}

}  // namespace

void Recorder::add_request(RecordedRequest request) {
    {
        const std::scoped_lock lock(mutex_);
        trim(requests_);
        requests_.push_back(std::move(request));
    }
    changed_.notify_all();
}

void Recorder::add_event(UsageEvent event) {
    {
        const std::scoped_lock lock(mutex_);
        trim(events_);
        events_.push_back(std::move(event));
    }
    changed_.notify_all();
}

std::vector<RecordedRequest> Recorder::requests() const {
    const std::scoped_lock lock(mutex_);
    return requests_;
}

std::vector<UsageEvent> Recorder::events() const {
    const std::scoped_lock lock(mutex_);
    return events_;
}

void Recorder::clear_requests() {
    const std::scoped_lock lock(mutex_);
    // No wake-up is needed, since a shorter list cannot satisfy a wait.
    requests_.clear();
}

void Recorder::clear_events() {
    const std::scoped_lock lock(mutex_);
    events_.clear();
}

bool Recorder::wait_for_requests(std::size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    // Counts the records held now, including those added before the call; false means the timeout
    // passed with too few.
    return changed_.wait_for(lock, timeout, [&] { return requests_.size() >= count; });
}

bool Recorder::wait_for_events(std::size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return events_.size() >= count; });
}

}  // namespace devservice::detail
