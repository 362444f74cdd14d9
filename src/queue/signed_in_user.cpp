/*
 * Reads the session held in the auth state and treats an empty user id like no session at all.
 */
#include "queue/signed_in_user.h"

#include "app/app.h"

namespace gx::queue {

std::optional<std::string> signed_in_user(App& app)
{
    return app.state.auth().with([](const std::optional<auth::Session>& session) -> std::optional<std::string> {
        if (!session || session->user_id.empty())
            return std::nullopt;
        return session->user_id;
    });
}

} // namespace gx::queue
