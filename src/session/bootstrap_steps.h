#pragma once

#include "api/version_status.h"
#include "commands/module_entry_points.h"
#include "fonts/activation.h"
#include "fonts/registration.h"
#include "library/library_cache.h"
#include "queue/flush_queue.h"
#include "runtime/cancel.h"

#include <expected>
#include <functional>

namespace gx {
struct App;
}

namespace gx::session {

/// The work of other modules that the sign-in bootstrap and the background checks
/// run, as replaceable entries. A default-made value calls the real entry points;
/// tests replace single entries to watch or script them.
struct BootstrapSteps {
    using Cancel = const runtime::CancelToken&;

    std::function<std::expected<api::Status, api::ServiceError>(App&, Cancel)> request_status = api::request_status;
    std::function<bool(const api::Status&)> is_outdated = api::is_outdated;
    std::function<void(App&)> outdated_transition = api::outdated_transition;
    std::function<void(App&)> unregister_all = fonts::unregister_all;
    std::function<void(App&)> load_cached_library = library::load_cached_library;
    std::function<void(App&, fonts::IncludeHeldBack, Cancel)> restore_active_fonts = fonts::restore_active_fonts;
    std::function<queue::FlushOutcome(App&, Cancel)> flush_queue = [](App& app, Cancel cancel) {
        return queue::flush_queue(app, cancel);
    };
    std::function<void(App&, Cancel)> refresh_library = library::refresh_library;
};

} // namespace gx::session
