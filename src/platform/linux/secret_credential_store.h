#pragma once

#include "platform/credential_store.h"

#include <mutex>

namespace gx::platform {

/// The saved sign-in in the desktop's Secret Service (GNOME Keyring, KWallet …),
/// through libsecret: one item with the attributes service "com.gx.mgr" and account
/// "refresh_token" in the default collection. Failures carry libsecret's own text.
class SecretCredentialStore final : public CredentialStore {
public:
    std::expected<std::optional<std::string>, std::string> load_refresh_token() override;
    std::expected<void, std::string> save_refresh_token(const std::string& token) override;
    std::expected<void, std::string> delete_refresh_token() override;

private:
    // One call at a time: each sync call runs its own D-Bus round trip.
    std::mutex mutex_;
};

} // namespace gx::platform
