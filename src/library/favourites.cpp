#include "library/favourites.h"

#include "api/api_client.h"
#include "app/app.h"
#include "commands/module_entry_points.h"
#include "library/library_cache.h"
#include "state/snapshot_updates.h"

#include <algorithm>

namespace gx::library {

void set_local_favourite(App& app, const std::string& font_id, bool on)
{
    // Under the lock a refresh applies its answer with, so neither overwrites the other.
    auto batch = app.system_fonts.batch();
    ++app.state.process().favourite_changes;
    Library changed = app.state.library().with([&](Library& library) {
        std::erase(library.favourites, font_id);
        if (on)
            library.favourites.push_back(font_id);
        return library;
    });
    // The row first: rewriting the offline copy of a big library takes longer than a frame.
    state::updates::favourite_mark(app.state.handle(), font_id, on);
    write_library_cache(app, changed);
}

std::expected<void, commands::AppError> set_favourite(App& app, const std::string& font_id, bool on,
                                                      const runtime::CancelToken& cancel)
{
    // The page sees the change before the service is asked.
    set_local_favourite(app, font_id, on);
    auto answer = api::call_action(app, {{"action", "favourite"}, {"fontId", font_id}, {"on", on}}, cancel);
    if (!answer) {
        set_local_favourite(app, font_id, !on);
        return std::unexpected(commands::to_app_error(answer.error()));
    }
    return {};
}

} // namespace gx::library
