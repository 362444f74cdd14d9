#pragma once

#include "runtime/cancel.h"

namespace gx {
struct App;
}

namespace gx::queue {

enum class FlushOutcome {
    /// Every deliverable event of the signed-in member was delivered or dropped.
    Finished,
    /// Delivery stopped early (offline, a failure, or the caller's time limit); the rest stays queued.
    Stopped,
};

/// Delivers the signed-in member's queued events, oldest first, one request at a time.
FlushOutcome flush_queue(App& app, const runtime::CancelToken& cancel);

} // namespace gx::queue
