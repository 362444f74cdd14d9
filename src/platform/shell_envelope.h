#pragma once

#include "platform/window_shell.h"

namespace gx::platform {

/// The page's view of one reply: {"ok": …}, {"error": {code, message}} or {"refused": text}.
nlohmann::ordered_json reply_envelope(ShellReply reply);

} // namespace gx::platform
