#pragma once

#include "runtime/cancel.h"
#include "runtime/clock.h"
#include "session/credentials.h"

#include <expected>

namespace gx {
struct App;
}

namespace gx::session {

/// How long a sign-out waits for the queued usage events to be delivered.
inline constexpr runtime::Millis sign_out_delivery_limit{3'000};

/// Signs the member out: ends the usage session and delivers the queue for at most
/// `sign_out_delivery_limit`. When everything was delivered, the session ends at the
/// service and the saved sign-in is removed; otherwise the key "signed_out" is set
/// and the saved sign-in stays, so the next start delivers the rest as this member
/// and then finishes the sign-out. Either way every font leaves the desktop, the
/// session is forgotten and the sign-in screen shows. The failure is that of
/// removing the saved sign-in; the member is signed out locally all the same.
[[nodiscard]] std::expected<void, StoreFailure> sign_out(App& app, const runtime::CancelToken& cancel);

} // namespace gx::session
