#pragma once

#include "runtime/cancel.h"

namespace gx {
struct App;
}

namespace gx::fonts {

enum class IncludeHeldBack { No, Yes };

/// Switches on again the fonts recorded as on (and, when asked, those held back);
/// every failure is absorbed and counted in the notice.
void restore_active_fonts(App& app, IncludeHeldBack include_held_back, const runtime::CancelToken& cancel);

/// Marks every font recorded as on as held back and shows every row off.
void hold_back_all(App& app);

} // namespace gx::fonts
