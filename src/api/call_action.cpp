#include "api/api_client.h"
#include "app/app.h"
#include "session/freshness.h"
#include "session/session_store.h"

namespace gx::api {

std::expected<nlohmann::json, ServiceError> call_action(App& app, const nlohmann::json& body,
                                                        const runtime::CancelToken& cancel)
{
    if (auto fresh = session::ensure_fresh_session(app, cancel); !fresh)
        return std::unexpected(fresh.error());
    auto token = session::current_access_token(app);
    if (!token)
        return std::unexpected(ServiceError::unauthorized());

    const ApiClient& client = api_client(app);
    auto answer = client.post_action(*token, body, cancel);
    if (answer || answer.error().kind != ServiceError::Kind::Unauthorized)
        return answer;

    // The service refused this token: refresh once (unless another call already has)
    // and repeat the call exactly once, whatever it answers then.
    if (auto refreshed = session::refresh_session_from(app, token, cancel); !refreshed)
        return std::unexpected(refreshed.error());
    auto renewed = session::current_access_token(app);
    if (!renewed)
        return std::unexpected(ServiceError::unauthorized());
    return client.post_action(*renewed, body, cancel);
}

} // namespace gx::api
