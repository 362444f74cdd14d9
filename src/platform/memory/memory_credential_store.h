#pragma once

#include "platform/credential_store.h"

#include <mutex>

namespace gx::platform {

/// A credential store that keeps the token in memory: for tests, with a way to
/// make the store fail like a locked or missing keyring.
class MemoryCredentialStore final : public CredentialStore {
public:
    std::expected<std::optional<std::string>, std::string> load_refresh_token() override
    {
        std::scoped_lock lock(mutex_);
        if (failure_)
            return std::unexpected(*failure_);
        return token_;
    }
    std::expected<void, std::string> save_refresh_token(const std::string& token) override
    {
        std::scoped_lock lock(mutex_);
        if (failure_)
            return std::unexpected(*failure_);
        token_ = token;
        return {};
    }
    std::expected<void, std::string> delete_refresh_token() override
    {
        std::scoped_lock lock(mutex_);
        if (failure_)
            return std::unexpected(*failure_);
        token_.reset();
        return {};
    }

    /// Every call fails with `description` until cleared with none.
    void set_failure(std::optional<std::string> description)
    {
        std::scoped_lock lock(mutex_);
        failure_ = std::move(description);
    }
    [[nodiscard]] std::optional<std::string> token() const
    {
        std::scoped_lock lock(mutex_);
        return token_;
    }

private:
    mutable std::mutex mutex_;
    std::optional<std::string> token_;
    std::optional<std::string> failure_;
};

} // namespace gx::platform
