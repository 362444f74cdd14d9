#pragma once

namespace gx {
struct App;
}

namespace gx::fonts {

/// Takes every font file this program registered off the desktop's font system.
void unregister_all(App& app);

} // namespace gx::fonts
