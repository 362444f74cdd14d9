// The font commands as the command layer calls them.

#include "commands/module_entry_points.h"
#include "fonts/activation.h"

namespace gx::fonts {

std::expected<void, commands::AppError> activate_font(App& app, const std::string& font_id,
                                                      const runtime::CancelToken& cancel)
{
    // A switch-on whose moment passed ends quietly: its member is gone or changed their mind.
    if (auto done = switch_on(app, font_id, cancel); !done)
        return std::unexpected(commands::to_app_error(done.error()));
    return {};
}

std::expected<void, commands::AppError> deactivate_font(App& app, const std::string& font_id,
                                                        const runtime::CancelToken&)
{
    if (auto done = switch_off(app, font_id); !done)
        return std::unexpected(commands::to_app_error(done.error()));
    return {};
}

} // namespace gx::fonts
