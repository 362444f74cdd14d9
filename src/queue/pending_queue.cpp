// The event queue is not part of this build yet: nothing is queued, so a flush has
// nothing to deliver.

#include "queue/flush_queue.h"
#include "queue/usage_sessions.h"

namespace gx::queue {
FlushOutcome flush_queue(App&, const runtime::CancelToken&)
{
    return FlushOutcome::Finished;
}
void report_session_end(App&, std::string_view) {}
} // namespace gx::queue
