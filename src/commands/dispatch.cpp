/*
 * Carries a page call from its raw name and arguments to a reply. A decoded command runs inline or
 * as a named task, and std::visit selects the handler overload for its type. Both routes end in
 * answer, while a refused call is answered at once without reaching a handler.
 */
#include "commands/dispatch.h"

#include "app/app.h"
#include "commands/handlers.h"

#include <utility>

namespace gx::commands {

namespace {
platform::ShellReply to_reply(CommandResult result)
{
    if (result)
        return platform::ShellReply::ok(std::move(*result));
    return platform::ShellReply::error(to_json(result.error()));
}

std::string_view task_name(const Command& command)
{
    // Indexed by the variant's position, so this order must follow the alternatives of Command:
    // FontDetails is last there, at index 14, and so is its name.
    static constexpr std::string_view names[] = {
        "get_state",  "login",           "verify_mfa",    "cancel_mfa", "logout",
        "refresh_library", "activate",   "deactivate",    "deactivate_all", "set_favourite",
        "preview",    "dismiss_update",  "open_external", "respond_close", "font_details"};
    return names[command.index()];
}
/// The page sees the state a command left before it sees the command's answer.
void answer(App& app, const platform::Responder& respond, CommandResult result)
{
    app.state.handle().flush_pushes();
    respond(to_reply(std::move(result)));
}
} // namespace

void dispatch_command(App& app, const std::string& name, const nlohmann::json& args, platform::Responder respond)
{
    auto command = decode_command(name, args);
    if (!command) {
        respond(platform::ShellReply::refused(command.error()));
        return;
    }

    if (runs_on_window_thread(*command)) {
        auto result = std::visit(
            [&](const auto& c) -> CommandResult {
                // The requires test lets the visitor compile for task commands, which have no
                // two-argument handler. Reaching the other branch is undefined behaviour, so
                // runs_on_window_thread must name exactly the commands that have one.
                if constexpr (requires { handle(app, c); })
                    return handle(app, c);
                else
                    std::unreachable(); // only window commands run here
            },
            *command);
        answer(app, respond, std::move(result));
        return;
    }

    // The name may be read after the command is moved into the lambda, as argument order is
    // unspecified; a moved-from variant keeps its index, so the name is still right. The task
    // holds `app` by reference, so the App must outlive it.
    app.tasks.spawn(std::string(task_name(*command)),
                    [&app, command = std::move(*command), respond = std::move(respond)](const runtime::CancelToken& cancel) {
                        auto result = std::visit(
                            [&](const auto& c) -> CommandResult {
                                if constexpr (requires { handle(app, c, cancel); })
                                    return handle(app, c, cancel);
                                else
                                    std::unreachable(); // every task command has a handler
                            },
                            command);
                        answer(app, respond, std::move(result));
                    });
}

} // namespace gx::commands
