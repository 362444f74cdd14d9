#pragma once

#include <optional>
#include <string>

namespace gx {
struct App;
}

namespace gx::queue {

/// The user id of the live session, copied out under the auth lock; none when nobody is signed in.
[[nodiscard]] std::optional<std::string> signed_in_user(App& app);

} // namespace gx::queue
