// Font registration is not part of this build yet: nothing is ever registered.

#include "fonts/registration.h"

namespace gx::fonts {
void unregister_all(App&) {}
} // namespace gx::fonts
