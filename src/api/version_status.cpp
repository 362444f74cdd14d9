/*
 * Asks the service for two version texts and turns them into an update offer and a verdict on
 * whether this program is too old. request_status sends the question, checks the shape of the
 * answer and publishes the offer, while is_outdated judges a Status without touching any state.
 * outdated_transition is a separate step, so the caller has to act on the verdict itself.
 */
#include "api/version_status.h"

#include "api/api_client.h"
#include "app/app.h"
#include "db/kv.h"
#include "fonts/activation.h"
#include "fonts/moment.h"
#include "fonts/registration.h"
#include "queue/usage_sessions.h"
#include "state/snapshot_updates.h"

namespace gx::api {

namespace {

/// "app_version" or "app_min_version": a string, null or absent.
std::expected<std::optional<std::string>, std::string> version_member(const nlohmann::json& answer,
                                                                      std::string_view key)
{
    auto it = answer.find(key);
    if (it == answer.end() || it->is_null())
        return std::nullopt;
    if (!it->is_string())
        return std::unexpected(
            "invalid type at `" + std::string(key) + "`: expected a string or null, found " + it->type_name());
    return it->get<std::string>();
}

std::expected<Status, std::string> read_status(const nlohmann::json& answer)
{
    if (!answer.is_object())
        return std::unexpected(std::string("invalid type: expected an object, found ") + answer.type_name());
    auto newest = version_member(answer, "app_version");
    if (!newest)
        return std::unexpected(newest.error());
    auto lowest = version_member(answer, "app_min_version");
    if (!lowest)
        return std::unexpected(lowest.error());
    return Status{std::move(*newest), std::move(*lowest)};
}

/// The offered version: the service's newest, when it is a version above this program's.
std::optional<std::string> offered_version(const Status& status)
{
    if (!status.app_version)
        return std::nullopt;
    auto newest = parse_version(*status.app_version);
    auto running = parse_version(state::program_version);
    // Text that does not parse on either side yields no offer, and neither does an equal version.
    // Parts compare as numbers, so 1.10.0 is above 1.9.0.
    if (!newest || !running || !(*newest > *running))
        return std::nullopt;
    return status.app_version;
}

bool is_dismissed(App& app, const std::string& offered)
{
    auto db = app.state.db().lock();
    // Dismissal is matched as exact text, so putting off 1.3.0 does not silence a later 1.4.0.
    return db::kv_get(*db, db::keys::update_dismissed_version) == offered;
}

} // namespace

std::expected<Status, ServiceError> request_status(App& app, const runtime::CancelToken& cancel)
{
    auto answer = call_action(app, {{"action", "status"}}, cancel);
    if (!answer)
        return std::unexpected(answer.error());
    auto status = read_status(*answer);
    if (!status)
        return std::unexpected(ServiceError::server_error(status.error()));

    auto offered = offered_version(*status);
    // Worked out before offered is moved away below; the && keeps is_dismissed from being called
    // without a version.
    const bool dismissed = offered && is_dismissed(app, *offered);
    state::updates::update_offer(app.state.handle(), std::move(offered), dismissed);
    return *status;
}

bool is_outdated(const Status& status)
{
    if (!status.app_min_version)
        return false;
    auto lowest = parse_version(*status.app_min_version);
    auto running = parse_version(state::program_version);
    // Unreadable text counts as not outdated, and running exactly the lowest version is still
    // accepted.
    return lowest && running && *running < *lowest;
}

void outdated_transition(App& app)
{
    // Raised first, so code that reads the flag sees it before the fonts are taken off.
    app.state.process().outdated = true;
    fonts::end_moment(app);
    queue::report_session_end(app, "outdated");
    fonts::unregister_all(app);
    fonts::hold_back_all(app);
    state::updates::show_outdated(app.state.handle());
}

} // namespace gx::api
