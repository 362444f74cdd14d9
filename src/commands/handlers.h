/*
 * Declares one handle overload for each alternative of Command, so a visitor can pick the handler
 * by the command's type alone. The parameter list also matters: dispatch tests whether a call
 * compiles with or without a cancel token.
 */
#pragma once

#include "commands/command.h"
#include "commands/command_result.h"
#include "commands/trim_unicode_space.h"
#include "runtime/cancel.h"

namespace gx {
struct App;
}

// One handler per command. Window commands run on the window's thread and never wait;
// task commands run on their own task and may wait.
namespace gx::commands {

// These four take no token and must stay in step with runs_on_window_thread, which sends just
// these types to the two-argument call.
CommandResult handle(App& app, const GetState&);
CommandResult handle(App& app, const DismissUpdate&);
CommandResult handle(App& app, const OpenExternal& command);
CommandResult handle(App& app, const RespondClose& command);

// A new task command needs an overload with the token; without one it would still compile, but
// dispatch would reach its unreachable branch.
CommandResult handle(App& app, const Login& command, const runtime::CancelToken& cancel);
CommandResult handle(App& app, const VerifyMfa& command, const runtime::CancelToken& cancel);
CommandResult handle(App& app, const CancelMfa&, const runtime::CancelToken& cancel);
CommandResult handle(App& app, const Logout&, const runtime::CancelToken& cancel);
CommandResult handle(App& app, const RefreshLibrary&, const runtime::CancelToken& cancel);
CommandResult handle(App& app, const Activate& command, const runtime::CancelToken& cancel);
CommandResult handle(App& app, const Deactivate& command, const runtime::CancelToken& cancel);
CommandResult handle(App& app, const DeactivateAll&, const runtime::CancelToken& cancel);
CommandResult handle(App& app, const SetFavourite& command, const runtime::CancelToken& cancel);
CommandResult handle(App& app, const Preview& command, const runtime::CancelToken& cancel);
CommandResult handle(App& app, const FontDetails& command, const runtime::CancelToken& cancel);

} // namespace gx::commands
