/*
 * Gives each task a thread and a record in a list guarded by one mutex. A thread marks its record
 * finished as its last step under that mutex; the next spawn or wait_idle moves such threads out
 * of the list and joins them after unlocking. Destruction cancels first and then waits, so tasks
 * must heed their token for it to end.
 */
#include "runtime/task_runtime.h"

namespace gx::runtime {

TaskRuntime::~TaskRuntime()
{
    cancel_all();
    wait_idle();
}

void TaskRuntime::spawn(std::string name, Work work)
{
    std::list<std::thread> to_join;
    std::unique_lock lock(mutex_);
    reap_finished_locked(to_join);
    auto& task = tasks_.emplace_back(Task{std::move(name), {}, false});
    // List elements keep their address while others are added or erased, so the thread may hold
    // this pointer until it marks itself finished.
    Task* self = &task;
    CancelToken token = stop_.token();
    // The mutex is still held here, so even a task that ends at once cannot be marked finished,
    // and reaped, before its thread is stored.
    task.thread = std::thread([this, self, token, work = std::move(work)] {
        work(token);
        std::scoped_lock done(mutex_);
        self->finished = true;
        idle_.notify_all();
    });
    lock.unlock();
    for (auto& thread : to_join)
        thread.join();
}

void TaskRuntime::cancel_all()
{
    // The stop state cannot be reset: tasks spawned afterwards start with a token that has already
    // fired.
    stop_.cancel();
}

// Must not be called from a task, whose own record would stay unfinished while it waits.
void TaskRuntime::wait_idle()
{
    std::list<std::thread> to_join;
    {
        std::unique_lock lock(mutex_);
        idle_.wait(lock, [&] {
            for (const auto& task : tasks_)
                if (!task.finished)
                    return false;
            return true;
        });
        reap_finished_locked(to_join);
    }
    for (auto& thread : to_join)
        thread.join();
}

std::size_t TaskRuntime::running() const
{
    std::scoped_lock lock(mutex_);
    std::size_t count = 0;
    for (const auto& task : tasks_)
        count += task.finished ? 0 : 1;
    return count;
}

void TaskRuntime::reap_finished_locked(std::list<std::thread>& to_join)
{
    for (auto it = tasks_.begin(); it != tasks_.end();) {
        if (it->finished) {
            to_join.push_back(std::move(it->thread));
            it = tasks_.erase(it);
        } else {
            ++it;
        }
    }
}

} // namespace gx::runtime
