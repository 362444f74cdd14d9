#pragma once

#include <string>

namespace gx {
struct App;
}

namespace gx::library {

/// Marks or unmarks a favourite here only: the id leaves the list and, when `on`, joins it
/// at the end; the offline copy and the row follow.
void set_local_favourite(App& app, const std::string& font_id, bool on);

} // namespace gx::library
