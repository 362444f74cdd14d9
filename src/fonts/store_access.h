#pragma once

// The font store as the program's parts reach it: the paths under the App's data folder,
// the completeness test, and whose member folder is meant.

#include "fonts/font_store.h"

#include <optional>
#include <string>
#include <string_view>

namespace gx {
struct App;
}

namespace gx::fonts {

[[nodiscard]] StorePaths store_paths(const App& app);

/// A free file: present as a regular file. A member file: it has a row, is a regular
/// file, and its size is the recorded length. Anything that cannot be checked is false.
[[nodiscard]] bool is_intact(App& app, FontSource source, std::string_view font_id, std::int64_t index,
                             std::string_view user_key);

/// The user id of the signed-in session, if any.
[[nodiscard]] std::optional<std::string> session_user_id(App& app);

/// The session's user id, else the one remembered from the last sign-in (key `user_id`).
[[nodiscard]] std::optional<std::string> known_user_id(App& app);

} // namespace gx::fonts
