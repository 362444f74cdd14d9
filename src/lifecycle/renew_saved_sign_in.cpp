/*
 * Loads the saved refresh token and exchanges it within one hold of the refresh lock, turning each
 * outcome into a RenewedSignIn kind.
 */
#include "lifecycle/renew_saved_sign_in.h"

#include "app/app.h"
#include "auth/auth_client.h"
#include "session/credentials.h"

#include <mutex>

namespace gx::lifecycle {

RenewedSignIn renew_saved_sign_in(App& app, const runtime::CancelToken& cancel)
{
    std::scoped_lock refresh_lock(app.state.refresh_lock());
    auto saved = session::load_refresh_token(app);
    if (!saved)
        return RenewedSignIn::store_failed(saved.error().detail);
    // The outer value reports a store failure, the inner one a missing token; `**saved` needs both
    // checks first.
    if (!*saved)
        return RenewedSignIn::none_saved();
    auto renewed = auth::auth_client(app).refresh_grant(**saved, cancel);
    if (!renewed)
        return RenewedSignIn::refused(renewed.error());
    return RenewedSignIn::renewed(std::move(*renewed));
}

} // namespace gx::lifecycle
