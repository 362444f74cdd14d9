// The session work of the commands login, verify_mfa, cancel_mfa and logout.

#include "app/app.h"
#include "auth/auth_client.h"
#include "commands/module_entry_points.h"
#include "session/sign_in.h"
#include "session/sign_out.h"

namespace gx::session {

// The bool from sign_in_with_password passes through unchanged, as do its errors.
std::expected<bool, commands::AppError> login(App& app, const std::string& email, const std::string& password,
                                              const runtime::CancelToken& cancel)
{
    return sign_in_with_password(app, email, password, cancel);
}

std::expected<void, commands::AppError> verify_mfa(App& app, const std::string& code, const runtime::CancelToken& cancel)
{
    return verify_one_time_code(app, code, cancel);
}

void sign_out_pending(App& app, const auth::Session& pending, const runtime::CancelToken& cancel)
{
    // Uses the access token of the session passed in, not the one held in the auth state, and
    // reports no outcome to the caller.
    auth::auth_client(app).logout_request(pending.access_token, cancel);
}

std::expected<void, commands::AppError> logout(App& app, const runtime::CancelToken& cancel)
{
    auto signed_out = sign_out(app, cancel);
    // The store's bare description goes in, because keyring_error adds the wording around it;
    // passing store_failure_message here would add that wording twice.
    if (!signed_out)
        return std::unexpected(commands::keyring_error(signed_out.error().detail));
    return {};
}

} // namespace gx::session
