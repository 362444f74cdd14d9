#pragma once

#include "runtime/cancel.h"

#include <condition_variable>
#include <functional>
#include <list>
#include <mutex>
#include <string>
#include <thread>

namespace gx::runtime {

/// Runs background work. Every task gets its own thread, so a task that waits
/// for another task (a font fetch waiting for its file fetches, a command waiting
/// for a refresh) can never starve it of a worker, whatever the mix.
/// Tasks are few and mostly wait on the network, so threads are cheap enough.
class TaskRuntime {
public:
    TaskRuntime() = default;
    TaskRuntime(const TaskRuntime&) = delete;
    TaskRuntime& operator=(const TaskRuntime&) = delete;
    /// Cancels every task and waits for all of them to end.
    ~TaskRuntime();

    using Work = std::function<void(const CancelToken&)>;

    /// Starts `work` on its own thread. The token fires when the runtime shuts down.
    void spawn(std::string name, Work work);

    /// Cancels every running task (their tokens fire); tasks end on their own.
    void cancel_all();

    /// Blocks until no task runs. For tests and the end of the process.
    void wait_idle();

    [[nodiscard]] std::size_t running() const;
    [[nodiscard]] CancelToken token() const { return stop_.token(); }

private:
    struct Task {
        std::string name;
        std::thread thread;
        bool finished = false;
    };
    void reap_finished_locked(std::list<std::thread>& to_join);

    mutable std::mutex mutex_;
    std::condition_variable idle_;
    std::list<Task> tasks_;
    CancelSource stop_;
};

} // namespace gx::runtime
