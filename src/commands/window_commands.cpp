/*
 * Answers the window's own commands from the shared state, the database and the shell. These
 * handlers take no cancel token.
 */
#include "app/app.h"
#include "app/quit.h"
#include "commands/handlers.h"
#include "db/kv.h"
#include "state/snapshot_updates.h"

namespace gx::commands {

CommandResult handle(App& app, const GetState&)
{
    return state::to_json(app.state.handle().snapshot());
}

CommandResult handle(App& app, const DismissUpdate&)
{
    // The version is copied out first, so the state is not held while the database is written.
    auto offered = app.state.handle().with([](const state::HandleData& data) { return data.snapshot.update_version; });
    if (!offered)
        return nullptr;
    {
        // The scope lets the database lock go before the state is updated.
        auto db = app.state.db().lock();
        (void)db::kv_set(*db, db::keys::update_dismissed_version, *offered);
    }
    state::updates::update_dismissed(app.state.handle());
    return nullptr;
}

CommandResult handle(App& app, const OpenExternal& command)
{
    std::string url = app.settings.web_url + std::string(external_path(command.target));
    if (auto opened = app.shell.open_uri(url); !opened)
        return std::unexpected(open_failed_error(opened.error()));
    return nullptr;
}

CommandResult handle(App& app, const RespondClose& command)
{
    // Either answer settles the question; only a confirmed one goes on to quit.
    state::updates::close_answered(app.state.handle());
    if (command.confirm)
        app::quit_path(app);
    return nullptr;
}

} // namespace gx::commands
