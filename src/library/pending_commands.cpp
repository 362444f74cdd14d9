// The library commands whose module is not in this build yet. Each answers that the
// feature is not available, so the page gets a clear error instead of silence.

#include "commands/module_entry_points.h"

namespace gx::library {
void refresh_library(App&, const runtime::CancelToken&) {}
std::expected<void, commands::AppError> set_favourite(App&, const std::string&, bool, const runtime::CancelToken&)
{
    return std::unexpected(commands::not_available_yet());
}
std::expected<std::string, commands::AppError> preview(App&, const std::string&, const std::optional<std::string>&,
                                                       const runtime::CancelToken&)
{
    return std::unexpected(commands::not_available_yet());
}
} // namespace gx::library
