#pragma once

#include "platform/window_shell.h"

namespace gx::platform {

/// The page's view of one reply: {"ok": …}, {"error": {code, message}} or {"refused": text}.
nlohmann::ordered_json reply_envelope(ShellReply reply);

/// JSON text of any envelope; text that is not UTF-8 is replaced, never a throw.
std::string envelope_text(const nlohmann::ordered_json& envelope);

} // namespace gx::platform
