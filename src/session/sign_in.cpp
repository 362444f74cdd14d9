/*
 * Turns an e-mail and password, and where needed a one-time code, into a session. A password
 * sign-in either completes at once or leaves its session in the MfaPending slot; the code check
 * takes it out of there, tries its factors and passes the session it gets back to
 * complete_sign_in. That slot is what links the two steps, so a code check needs a password
 * sign-in that answered true before it.
 */
#include "session/sign_in.h"

#include "app/app.h"
#include "auth/auth_client.h"
#include "commands/complete_sign_in.h"

#include <utility>

namespace gx::session {

namespace {

using auth::AuthError;

/// Failures after which the member may type another code.
bool keeps_waiting_sign_in(const AuthError& error)
{
    return error.kind == AuthError::Kind::RateLimited || error.kind == AuthError::Kind::Offline ||
           error.kind == AuthError::Kind::InvalidMfaCode;
}

/// Puts the waiting sign-in back unless another one has arrived meanwhile.
void put_back_if_empty(App& app, auth::Session pending)
{
    // The test and the store are one step under the lock. A password sign-in may have filled the
    // slot while the code was being checked; that newer one stays and `pending` is dropped.
    app.state.mfa().with([&](std::optional<auth::Session>& slot) {
        if (!slot)
            slot = std::move(pending);
    });
}

std::expected<void, commands::AppError> fail_code_check(App& app, auth::Session pending, const AuthError& error)
{
    if (keeps_waiting_sign_in(error))
        put_back_if_empty(app, std::move(pending));
    return std::unexpected(commands::to_app_error(error));
}

} // namespace

std::expected<bool, commands::AppError> sign_in_with_password(App& app, const std::string& email,
                                                              const std::string& password,
                                                              const runtime::CancelToken& cancel)
{
    auto session = auth::auth_client(app).password_grant(email, password, cancel);
    if (!session)
        return std::unexpected(commands::to_app_error(session.error()));
    if (!session->factor_ids.empty()) {
        // Left here without being completed; an earlier sign-in still waiting is replaced.
        app.state.mfa().set(std::move(*session));
        return true;
    }
    if (auto completed = commands::complete_sign_in(app, *session); !completed)
        return std::unexpected(completed.error());
    return false;
}

std::expected<void, commands::AppError> verify_one_time_code(App& app, const std::string& code,
                                                             const runtime::CancelToken& cancel)
{
    // Taken out before any request, so two checks at once cannot use the same sign-in.
    auto taken = app.state.mfa().with([](std::optional<auth::Session>& slot) { return std::exchange(slot, {}); });
    if (!taken)
        return std::unexpected(commands::to_app_error(AuthError::session_expired()));
    auth::Session pending = std::move(*taken);

    const auth::AuthClient& client = auth::auth_client(app);
    // Returned as it is when the sign-in has no factors, since the loop body then does not run.
    AuthError last_failure = AuthError::invalid_mfa_code();
    for (const auto& factor_id : pending.factor_ids) {
        auto challenge = client.challenge_factor(pending.access_token, factor_id, cancel);
        if (!challenge) {
            // Only a refused code moves on to the next factor. With two factors, a refusal at the
            // first leads to the second, but a lost connection at the first ends the check.
            if (challenge.error().kind != AuthError::Kind::InvalidMfaCode)
                return fail_code_check(app, std::move(pending), challenge.error());
            last_failure = challenge.error();
            continue;
        }
        auto verified = client.verify_factor(pending.access_token, factor_id, *challenge, code, cancel);
        if (!verified) {
            if (verified.error().kind != AuthError::Kind::InvalidMfaCode)
                return fail_code_check(app, std::move(pending), verified.error());
            last_failure = verified.error();
            continue;
        }
        // Completes with the session that verification returned, not with `pending`, which is not
        // put back even if completing fails.
        return commands::complete_sign_in(app, *verified);
    }
    return fail_code_check(app, std::move(pending), last_failure);
}

} // namespace gx::session
