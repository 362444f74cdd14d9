/*
 * Connects the shell's events to the rest of the program and keeps little logic of its own.
 * on_setup has to succeed first, since it adds the database that the close check reads.
 */
#include "app/program.h"

#include "app/quit.h"
#include "commands/dispatch.h"
#include "db/open_database.h"
#include "fonts/active_fonts.h"
#include "fonts/registration.h"
#include "lifecycle/boot.h"
#include "state/snapshot_updates.h"

namespace gx::app {

std::expected<void, std::string> Program::on_setup()
{
    if (!data_folder_)
        return std::unexpected(std::string(data_folder_missing));
    app_.data_folder = *data_folder_;

    // Whatever a previous run left registered comes off first; fonts recorded as on
    // are switched on again once the boot decides where the program starts.
    fonts::unregister_all(app_);

    auto database = db::open_database(app_.data_folder);
    if (!database)
        return std::unexpected(database.error());
    app_.state.add_database(std::move(*database));

    // Installed before the boot starts, so states the boot produces can reach the shell.
    app_.state.handle().set_emitter([&shell = app_.shell](const std::string& json) { shell.emit_state(json); });
    lifecycle::start_boot(app_);
    return {};
}

void Program::on_command(const std::string& name, const nlohmann::json& args, platform::Responder respond)
{
    commands::dispatch_command(app_, name, args, std::move(respond));
}

platform::CloseDecision Program::on_close_requested()
{
    if (app_.state.handle().screen() != state::Screen::Library)
        return platform::CloseDecision::Allow;
    bool fonts_on = false;
    {
        // The inner block gives the database lock back before the question is raised.
        auto db = app_.state.db().lock();
        fonts_on = !fonts::active_font_ids(*db).empty();
    }
    if (!fonts_on)
        return platform::CloseDecision::Allow;
    state::updates::ask_to_close(app_.state.handle());
    return platform::CloseDecision::Prevent;
}

void Program::on_focus()
{
    lifecycle::start_focus_check(app_);
}

platform::ExitDecision Program::on_exit_requested()
{
    // quit_path returns at once, so the loop is held open until the shutdown task ends it through
    // exit_loop; a repeated request does nothing more.
    quit_path(app_);
    return platform::ExitDecision::Hold;
}

void Program::on_final_exit()
{
    app::on_final_exit(app_);
}

} // namespace gx::app
