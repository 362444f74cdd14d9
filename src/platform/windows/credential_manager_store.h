#pragma once

#include "platform/credential_store.h"

#include <string>

namespace gx::platform {

/// The saved sign-in in the Windows Credential Manager: one generic credential
/// "refresh_token.com.gx.mgr" whose blob is the token in UTF-16. Failures carry the
/// system's own text. `target` is replaced only by tests.
class CredentialManagerStore final : public CredentialStore {
public:
    CredentialManagerStore();
    explicit CredentialManagerStore(std::wstring target);

    std::expected<std::optional<std::string>, std::string> load_refresh_token() override;
    std::expected<void, std::string> save_refresh_token(const std::string& token) override;
    std::expected<void, std::string> delete_refresh_token() override;

private:
    std::wstring target_;
};

} // namespace gx::platform
