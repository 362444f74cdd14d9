#pragma once

#include "runtime/clock.h"

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace gx::state {

/// Paces the pushes to the page: a push asked for after a quiet spell goes out at
/// once; the pushes asked for during the next `interval` (one frame) become a single
/// one at its end, which carries the state of that moment. No push asked for is ever
/// lost: one still owed when the pacer stops is sent before it stops.
class PushPacer {
public:
    /// `send` runs on the pacer's own thread, one call at a time.
    PushPacer(runtime::Clock& clock, runtime::Millis interval, std::function<void()> send);
    ~PushPacer();
    PushPacer(const PushPacer&) = delete;
    PushPacer& operator=(const PushPacer&) = delete;

    void request();
    /// Sends a push still owed now, on the calling thread; returns once any push
    /// under way has gone out.
    void flush();

private:
    void run(const std::stop_token& stop);
    /// Sends when a push is owed; under `send_mutex_`.
    void send_if_owed();

    runtime::Clock& clock_;
    const runtime::Millis interval_;
    const std::function<void()> send_;
    /// Keeps pushes in the order their states were copied; taken before `mutex_`.
    std::mutex send_mutex_;
    std::mutex mutex_;
    std::condition_variable_any wake_;
    bool owed_ = false;
    std::jthread worker_; // last: starts once everything above exists
};

} // namespace gx::state
