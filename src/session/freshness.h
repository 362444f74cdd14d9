#pragma once

#include "api/service_error.h"
#include "runtime/cancel.h"

#include <cstdint>
#include <expected>
#include <optional>
#include <string>

namespace gx {
struct App;
}

namespace gx::session {

/// A session with this many seconds left, or fewer, is refreshed before it is used.
inline constexpr std::int64_t freshness_margin = 120;

/// Shown on the sign-in screen when the service no longer accepts the saved sign-in.
inline constexpr const char* session_expired_notice = "เซสชันหมดอายุ กรุณาเข้าสู่ระบบอีกครั้ง";

/// Makes sure AuthState holds a session valid for more than `freshness_margin` more
/// seconds of the service's clock (local time plus the clock offset), refreshing it (from the saved sign-in when none is held) when needed.
/// A session restored from the saved sign-in also clears the page's notice.
[[nodiscard]] std::expected<void, api::ServiceError> ensure_fresh_session(App& app, const runtime::CancelToken& cancel);

/// Refreshes the session now, whatever its expiry, with the saved refresh token.
/// Refreshes are serialised by the refresh lock; a caller that finds the session
/// replaced while it waited succeeds without a request of its own.
[[nodiscard]] std::expected<void, api::ServiceError> refresh_session(App& app, const runtime::CancelToken& cancel);

/// The same, for a caller that already knows which access token it saw (the one the
/// service just refused, or none when no session was held): when the held token is
/// another one by the time the refresh lock is taken, someone else has refreshed or
/// signed in, and no request is made.
[[nodiscard]] std::expected<void, api::ServiceError> refresh_session_from(App& app, std::optional<std::string> token_seen,
                                                                          const runtime::CancelToken& cancel);

/// Ends a session whose saved sign-in the service refused: the usage session ends,
/// the saved token goes (a failure is ignored), every font leaves the desktop, the
/// session is forgotten and the sign-in screen shows `session_expired_notice`.
void expire_session(App& app);

} // namespace gx::session
