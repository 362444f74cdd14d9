/*
 * Runs a worker thread that turns requests into spaced calls of `send_`. A request only sets
 * `owed_` and wakes the worker; the worker or a flush clears the flag and sends, so requests made
 * in between merge into one call.
 */
#include "state/push_pacer.h"

namespace gx::state {

PushPacer::PushPacer(runtime::Clock& clock, runtime::Millis interval, std::function<void()> send)
    : clock_(clock), interval_(interval), send_(std::move(send)),
      worker_([this](const std::stop_token& stop) { run(stop); })
{
}

PushPacer::~PushPacer()
{
    worker_.request_stop();
    worker_.join();
}

void PushPacer::request()
{
    {
        std::scoped_lock lock(mutex_);
        owed_ = true;
    }
    wake_.notify_one();
}

void PushPacer::flush()
{
    std::scoped_lock sending(send_mutex_);
    send_if_owed();
}

void PushPacer::send_if_owed()
{
    {
        std::scoped_lock lock(mutex_);
        if (!owed_)
            return;
        // Cleared before sending, so a request made while `send_` runs counts as a new one and its
        // state is not missed.
        owed_ = false;
    }
    send_();
}

void PushPacer::run(const std::stop_token& stop)
{
    const runtime::CancelToken cancel(stop);
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            // Stopping still sends what is owed: the last state reaches the page.
            if (!wake_.wait(lock, stop, [this] { return owed_; }))
                return;
        }
        {
            std::scoped_lock sending(send_mutex_);
            send_if_owed(); // a flush may have sent it meanwhile
        }
        clock_.sleep_for(interval_, cancel);
    }
}

} // namespace gx::state
