#include "platform/linux/idle_heap_trim.h"

#include <glib.h>
#include <malloc.h>

namespace gx::platform {

namespace {
constexpr gint64 quiet_for_us = 2 * G_USEC_PER_SEC;
}

IdleHeapTrim::~IdleHeapTrim()
{
    if (timer_)
        g_source_remove(timer_);
}

void IdleHeapTrim::note_work()
{
    last_work_us_ = g_get_monotonic_time();
    // One timer at a time: a busy stretch only moves the time it looks at.
    if (!timer_)
        wait(quiet_for_us);
}

void IdleHeapTrim::wait(long long delay_us)
{
    timer_ = g_timeout_add(static_cast<guint>((delay_us + 999) / 1000), on_timer, this);
}

int IdleHeapTrim::on_timer(void* data)
{
    auto* self = static_cast<IdleHeapTrim*>(data);
    self->timer_ = 0;
    gint64 quiet = g_get_monotonic_time() - self->last_work_us_;
    if (quiet < quiet_for_us)
        self->wait(quiet_for_us - quiet);
    else
        malloc_trim(0);
    return G_SOURCE_REMOVE;
}

} // namespace gx::platform
