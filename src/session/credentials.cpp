/*
 * Passes refresh token calls to the app's credential store and wraps its errors in StoreFailure,
 * so callers in the session code handle one failure type.
 */
#include "session/credentials.h"

#include "app/app.h"
#include "commands/app_error.h"

namespace gx::session {

std::string store_failure_message(const StoreFailure& failure)
{
    return commands::keyring_error(failure.detail).message;
}

std::expected<std::optional<std::string>, StoreFailure> load_refresh_token(App& app)
{
    auto token = app.credentials.load_refresh_token();
    if (!token)
        return std::unexpected(StoreFailure{token.error()});
    // Unwraps only the outer result: a store that works but holds no token yields a success
    // containing none, which callers must tell apart from a failure.
    return std::move(*token);
}

std::expected<void, StoreFailure> save_refresh_token(App& app, const std::string& token)
{
    auto saved = app.credentials.save_refresh_token(token);
    if (!saved)
        return std::unexpected(StoreFailure{saved.error()});
    return {};
}

std::expected<void, StoreFailure> delete_refresh_token(App& app)
{
    auto deleted = app.credentials.delete_refresh_token();
    if (!deleted)
        return std::unexpected(StoreFailure{deleted.error()});
    return {};
}

} // namespace gx::session
