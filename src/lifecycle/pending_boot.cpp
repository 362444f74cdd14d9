// The boot sequence and the background checks are not part of this build yet:
// the program stays on the "loading" screen.

#include "lifecycle/boot.h"

namespace gx::lifecycle {
void start_boot(App&) {}
void start_focus_check(App&) {}
} // namespace gx::lifecycle
