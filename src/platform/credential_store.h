#pragma once

#include <expected>
#include <optional>
#include <string>

namespace gx::platform {

/// The saved sign-in: one refresh token kept by the desktop's credential store.
/// Errors carry the store's own description of the failure.
class CredentialStore {
public:
    virtual ~CredentialStore() = default;
    /// None when no token is saved.
    [[nodiscard]] virtual std::expected<std::optional<std::string>, std::string> load_refresh_token() = 0;
    [[nodiscard]] virtual std::expected<void, std::string> save_refresh_token(const std::string& token) = 0;
    /// Removing a token that is not there succeeds.
    [[nodiscard]] virtual std::expected<void, std::string> delete_refresh_token() = 0;
};

} // namespace gx::platform
