// Font registration and restore are not part of this build yet: nothing is ever registered.

#include "fonts/activation.h"
#include "fonts/registration.h"

namespace gx::fonts {
void unregister_all(App&) {}
void restore_active_fonts(App&, IncludeHeldBack, const runtime::CancelToken&) {}
void hold_back_all(App&) {}
} // namespace gx::fonts
