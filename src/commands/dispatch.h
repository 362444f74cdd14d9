#pragma once

#include "platform/window_shell.h"

#include <nlohmann/json.hpp>

#include <string>

namespace gx {
struct App;
}

namespace gx::commands {

/// Receives one call from the page: decodes it (refusing bad calls before any work),
/// runs a window command inline or starts a task command, and answers through `respond`.
/// Must be called on the window's thread.
void dispatch_command(App& app, const std::string& name, const nlohmann::json& args, platform::Responder respond);

} // namespace gx::commands
