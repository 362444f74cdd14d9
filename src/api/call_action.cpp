/*
 * Runs a "sub-font" action under the current session with at most two posts. Both public functions
 * end in call_for, which freshens the session, reads the token and posts, then refreshes and posts
 * again if the token was refused. The owner of the session is compared at each reading of the
 * token, so a change of member between the steps is noticed.
 */
#include "api/api_client.h"
#include "app/app.h"
#include "session/freshness.h"

namespace gx::api {

namespace {

/// The session's access token, provided the session belongs to `user_id` (any member when none).
std::optional<std::string> access_token_of(App& app, const std::optional<std::string>& user_id)
{
    return app.state.auth().with([&](const std::optional<auth::Session>& session) -> std::optional<std::string> {
        if (!session || (user_id && session->user_id != *user_id))
            return std::nullopt;
        // Returned as a copy, so the post does not depend on the session staying unchanged.
        return session->access_token;
    });
}

std::expected<nlohmann::json, ServiceError> call_for(App& app, const std::optional<std::string>& user_id,
                                                     const nlohmann::json& body, const runtime::CancelToken& cancel)
{
    if (auto fresh = session::ensure_fresh_session(app, cancel); !fresh)
        return std::unexpected(fresh.error());
    auto token = access_token_of(app, user_id);
    if (!token)
        return std::unexpected(ServiceError::unauthorized());

    const ApiClient& client = api_client(app);
    auto answer = client.post_action(*token, body, cancel);
    // Success and all other errors return at once, as a new token would not cure them.
    if (answer || answer.error().kind != ServiceError::Kind::Unauthorized)
        return answer;

    // The service refused this token: refresh once (unless another call already has)
    // and repeat the call exactly once, whatever it answers then.
    if (auto refreshed = session::refresh_session_from(app, token, cancel); !refreshed)
        return std::unexpected(refreshed.error());
    // The member may have changed during the refresh, so the owner is compared again before
    // anything is resent.
    auto renewed = access_token_of(app, user_id);
    if (!renewed)
        return std::unexpected(ServiceError::unauthorized());
    return client.post_action(*renewed, body, cancel);
}

} // namespace

std::expected<nlohmann::json, ServiceError> call_action(App& app, const nlohmann::json& body,
                                                        const runtime::CancelToken& cancel)
{
    // Passing no user id switches the owner comparison off.
    return call_for(app, std::nullopt, body, cancel);
}

std::expected<nlohmann::json, ServiceError> call_action_as(App& app, const std::string& user_id,
                                                           const nlohmann::json& body,
                                                           const runtime::CancelToken& cancel)
{
    return call_for(app, user_id, body, cancel);
}

} // namespace gx::api
