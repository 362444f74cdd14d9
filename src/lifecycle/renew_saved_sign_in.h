#pragma once

#include "auth/auth_error.h"
#include "auth/session.h"
#include "runtime/cancel.h"

#include <optional>
#include <string>

namespace gx {
struct App;
}

namespace gx::lifecycle {

/// What became of the saved sign-in when the boot renewed it.
struct RenewedSignIn {
    enum class Kind { Renewed, NoneSaved, StoreFailed, Refused };

    Kind kind = Kind::NoneSaved;
    /// Renewed: the new session, not yet kept anywhere.
    std::optional<auth::Session> session;
    /// StoreFailed: the credential store's description.
    std::string store_detail;
    /// Refused: why the service did not renew it.
    auth::AuthError refusal;

    static RenewedSignIn renewed(auth::Session session) { return {Kind::Renewed, std::move(session), {}, {}}; }
    static RenewedSignIn none_saved() { return {Kind::NoneSaved, std::nullopt, {}, {}}; }
    static RenewedSignIn store_failed(std::string detail) { return {Kind::StoreFailed, std::nullopt, std::move(detail), {}}; }
    static RenewedSignIn refused(auth::AuthError error) { return {Kind::Refused, std::nullopt, {}, std::move(error)}; }
};

/// Reads the saved refresh token and trades it for a new session. Both happen under
/// the refresh lock, so a refresh by another task (a focus check, a command) either
/// finished first and left its rotated token to read, or waits for this one.
[[nodiscard]] RenewedSignIn renew_saved_sign_in(App& app, const runtime::CancelToken& cancel);

} // namespace gx::lifecycle
