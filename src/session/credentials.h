#pragma once

#include <expected>
#include <optional>
#include <string>

namespace gx {
struct App;
}

// The saved sign-in: the refresh token in the desktop's credential store, the only
// part of a session kept on disk.
namespace gx::session {

/// A failure of the credential store, with the store's own description.
struct StoreFailure {
    std::string detail;

    friend bool operator==(const StoreFailure&, const StoreFailure&) = default;
};

/// "ใช้พวงกุญแจของเครื่องไม่ได้: " followed by the store's description.
[[nodiscard]] std::string store_failure_message(const StoreFailure& failure);

/// The saved refresh token; none when nothing is saved.
[[nodiscard]] std::expected<std::optional<std::string>, StoreFailure> load_refresh_token(App& app);
/// Creates or overwrites the saved refresh token.
[[nodiscard]] std::expected<void, StoreFailure> save_refresh_token(App& app, const std::string& token);
/// Removes the saved refresh token; nothing saved counts as success.
[[nodiscard]] std::expected<void, StoreFailure> delete_refresh_token(App& app);

} // namespace gx::session
