#pragma once

namespace gx {
struct App;
}

namespace gx::lifecycle {

/// Whether any font is still recorded as on, held-back ones included; a read failure
/// counts as none.
[[nodiscard]] bool any_font_recorded_on(App& app);

} // namespace gx::lifecycle
