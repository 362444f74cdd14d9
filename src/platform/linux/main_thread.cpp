/*
 * Wraps a callable in a one-shot GLib source on the default main context; the source owns it and
 * frees it whether or not it ran.
 */
#include "platform/linux/main_thread.h"

#include <glib.h>

namespace gx::platform {

namespace {
using Work = std::function<void()>;

gboolean run_once(gpointer data)
{
    (*static_cast<Work*>(data))();
    return G_SOURCE_REMOVE;
}

void free_work(gpointer data)
{
    delete static_cast<Work*>(data);
}
} // namespace

void post_to_main_loop(std::function<void()> work)
{
    // G_PRIORITY_DEFAULT ranks ahead of GTK's redraws.
    g_idle_add_full(G_PRIORITY_DEFAULT, run_once, new Work(std::move(work)), free_work);
}

void run_on_main_loop(std::function<void()> work)
{
    if (g_main_context_is_owner(g_main_context_default())) {
        work();
        return;
    }
    post_to_main_loop(std::move(work));
}

} // namespace gx::platform
