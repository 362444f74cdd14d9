// The font commands whose module is not in this build yet. Each answers that the
// feature is not available, so the page gets a clear error instead of silence.

#include "commands/module_entry_points.h"

namespace gx::fonts {
std::expected<void, commands::AppError> activate_font(App&, const std::string&, const runtime::CancelToken&)
{
    return std::unexpected(commands::not_available_yet());
}
std::expected<void, commands::AppError> deactivate_font(App&, const std::string&, const runtime::CancelToken&)
{
    return std::unexpected(commands::not_available_yet());
}
} // namespace gx::fonts
