// The sign-in bootstrap is not part of this build yet: after a sign-in the library
// screen stays in its loading state.

#include "session/bootstrap.h"

namespace gx::session {
void start_sign_in_bootstrap(App&) {}
} // namespace gx::session
