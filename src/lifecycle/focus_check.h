#pragma once

#include "runtime/cancel.h"
#include "session/bootstrap_steps.h"

#include <cstdint>

namespace gx {
struct App;
}

namespace gx::lifecycle {

/// Focus checks closer together than this are skipped.
inline constexpr std::int64_t focus_check_spacing_seconds = 60;

/// The status check that follows the window gaining focus, unless the last check is
/// less than a minute old or the boot has not yet decided the first screen.
void focus_check(App& app, const session::BootstrapSteps& steps, const runtime::CancelToken& cancel);

} // namespace gx::lifecycle
