// The library refresh: the "list" call, the offline copy, the rows, and the hand-over of
// the new library to the font files.

#include "api/api_client.h"
#include "app/app.h"
#include "commands/module_entry_points.h"
#include "fonts/moment.h"
#include "library/font_steps.h"
#include "library/library_cache.h"
#include "library/library_json.h"
#include "state/snapshot_updates.h"

namespace gx::library {

namespace {
std::expected<Library, api::ServiceError> fetch_library(App& app, const runtime::CancelToken& cancel)
{
    auto answer = api::call_action(app, {{"action", "list"}}, cancel);
    if (!answer)
        return std::unexpected(answer.error());
    auto library = read_library(*answer);
    if (!library)
        return std::unexpected(api::ServiceError::server_error(library.error()));
    return std::move(*library);
}
} // namespace

void refresh_library(App& app, const runtime::CancelToken& cancel)
{
    const fonts::Moment moment = fonts::capture_moment(app);
    const std::uint64_t hearts_seen = app.state.process().favourite_changes.load();
    auto& handle = app.state.handle();
    state::updates::start_loading(handle);
    auto library = fetch_library(app, cancel);
    {
        // The answer is applied only for the member and the session that asked.
        auto batch = app.system_fonts.batch();
        if (!moment.holds(batch))
            return;
        if (!library) {
            // The rows, the library and the offline copy stay as they were.
            state::updates::set_notice(handle, commands::to_app_error(library.error()).message,
                                       state::updates::EndsLoading::Yes);
            return;
        }
        // A heart set since the question is newer than the answer.
        if (app.state.process().favourite_changes.load() != hearts_seen)
            library->favourites = app.state.library().with([](const Library& shown) { return shown.favourites; });
        if (!offline_copy_is(app, *library))
            write_library_cache(app, *library);
        apply_library(app, *library);
        prune_vanished_files(app, *library);
    }
    switch_off_dropped_fonts(app, *library, moment);
    switch_changed_sources(app, *library, moment, cancel);
    if (!fonts::still_holds(app, moment))
        return;
    complete_missing_versions(app, *library);
    start_update_of_changed_fonts(app, *library);
}

} // namespace gx::library
