#include "session/freshness.h"

#include "app/app.h"
#include "auth/auth_client.h"
#include "api/server_date.h"
#include "fonts/moment.h"
#include "fonts/registration.h"
#include "queue/usage_sessions.h"
#include "session/session_store.h"
#include "state/snapshot_updates.h"

#include <mutex>

namespace gx::session {

namespace {

struct HeldSession {
    std::optional<std::string> access_token;
    std::int64_t expires_at = 0;
};

HeldSession held_session(App& app)
{
    return app.state.auth().with([](const std::optional<auth::Session>& session) {
        if (!session)
            return HeldSession{};
        return HeldSession{session->access_token, session->expires_at};
    });
}

bool stays_valid(std::int64_t expires_at, std::int64_t now)
{
    // Written so that no extreme expiry from the service can overflow.
    return expires_at > now && expires_at - now > freshness_margin;
}

/// The refresh itself, with the refresh lock held.
std::expected<void, api::ServiceError> refresh_with_saved_token(App& app, const runtime::CancelToken& cancel)
{
    auto saved = load_refresh_token(app);
    if (!saved)
        return std::unexpected(api::ServiceError::server_error(store_failure_message(saved.error())));
    if (!*saved)
        return std::unexpected(api::ServiceError::unauthorized());

    auto renewed = auth::auth_client(app).refresh_grant(**saved, cancel);
    if (!renewed) {
        switch (renewed.error().kind) {
        case auth::AuthError::Kind::SessionExpired:
            expire_session(app);
            return std::unexpected(api::ServiceError::unauthorized());
        case auth::AuthError::Kind::Offline:
            return std::unexpected(api::ServiceError::offline());
        default:
            // Rate limits and service faults do not end the session; the next call tries again.
            return std::unexpected(api::ServiceError::unauthorized());
        }
    }
    if (auto stored = store_session(app, *renewed); !stored)
        return std::unexpected(api::ServiceError::server_error(store_failure_message(stored.error())));
    return {};
}

} // namespace

std::expected<void, api::ServiceError> ensure_fresh_session(App& app, const runtime::CancelToken& cancel)
{
    HeldSession held = held_session(app);
    // The service judges the token by its own clock, which the local one may trail.
    if (held.access_token && stays_valid(held.expires_at, api::service_now(app)))
        return {};
    auto refreshed = refresh_session_from(app, held.access_token, cancel);
    if (!refreshed)
        return refreshed;
    if (!held.access_token)
        state::updates::clear_notice(app.state.handle());
    return {};
}

std::expected<void, api::ServiceError> refresh_session(App& app, const runtime::CancelToken& cancel)
{
    return refresh_session_from(app, held_session(app).access_token, cancel);
}

std::expected<void, api::ServiceError> refresh_session_from(App& app, std::optional<std::string> token_seen,
                                                            const runtime::CancelToken& cancel)
{
    // The one lock held across a wait: one refresh at a time, so a rotated refresh
    // token is never sent twice.
    std::scoped_lock refresh_lock(app.state.refresh_lock());
    auto token_now = current_access_token(app);
    if (token_now && token_now != token_seen)
        return {};
    return refresh_with_saved_token(app, cancel);
}

void expire_session(App& app)
{
    fonts::end_moment(app);
    queue::report_session_end(app, "signout");
    (void)delete_refresh_token(app);
    clear_session(app);
    fonts::end_moment(app);
    fonts::unregister_all(app);
    state::updates::show_sign_in(app.state.handle(), std::string(session_expired_notice));
}

} // namespace gx::session
