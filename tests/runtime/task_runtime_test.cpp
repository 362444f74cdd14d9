/*
 * Checks that TaskRuntime lets new tasks run even while many others block, and that destroying it
 * cancels the tasks still running and waits for them.
 */
#include "runtime/task_runtime.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace gx::runtime {
namespace {

TEST(TaskRuntime, TasksWaitingForOtherTasksNeverStarve)
{
    // Many tasks each block until tasks they start have finished: with a fixed pool
    // smaller than the fan-out this would deadlock.
    TaskRuntime tasks;
    std::atomic<int> leaves{0};
    constexpr int parents = 16;
    constexpr int children = 8;
    for (int p = 0; p < parents; ++p) {
        tasks.spawn("parent", [&](const CancelToken&) {
            // These live on the parent's stack and the children hold references to them, so the
            // parent must not return before remaining is 0.
            std::mutex mutex;
            std::condition_variable done;
            int remaining = children;
            for (int c = 0; c < children; ++c) {
                tasks.spawn("child", [&](const CancelToken&) {
                    ++leaves;
                    // Held through notify_one, so the parent cannot wake, return and destroy the
                    // condition variable while this child still uses it.
                    std::scoped_lock lock(mutex);
                    if (--remaining == 0)
                        done.notify_one();
                });
            }
            std::unique_lock lock(mutex);
            done.wait(lock, [&] { return remaining == 0; });
        });
    }
    tasks.wait_idle();
    EXPECT_EQ(leaves, parents * children);
    EXPECT_EQ(tasks.running(), 0u);
}

TEST(TaskRuntime, ShutdownCancelsWaitingTasks)
{
    std::atomic<bool> saw_cancel{false};
    {
        TaskRuntime tasks;
        tasks.spawn("waiter", [&](const CancelToken& cancel) {
            std::mutex mutex;
            std::condition_variable_any wake;
            std::unique_lock lock(mutex);
            std::stop_token stop = cancel.stop_token();
            // The predicate is never true, so a stop request is the one way out of this wait, and
            // saw_cancel is set only after it.
            wake.wait(lock, stop, [] { return false; });
            saw_cancel = true;
        });
    }
    EXPECT_TRUE(saw_cancel);
}

} // namespace
} // namespace gx::runtime
