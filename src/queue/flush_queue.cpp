#include "queue/flush_queue.h"

#include "api/api_client.h"
#include "api/server_date.h"
#include "app/app.h"
#include "base/saturating.h"
#include "commands/app_error.h"
#include "queue/event_time.h"
#include "queue/flush_slot.h"
#include "queue/queue_log.h"
#include "queue/queued_row.h"
#include "queue/signed_in_user.h"

#include <array>
#include <string>
#include <string_view>

namespace gx::queue {

namespace {
/// Seven days less one hour on the service's clock: older events are dropped undelivered.
constexpr std::int64_t max_age_seconds = 601'200;
/// A row that failed this many times is still tried; one more failure and it is dropped.
constexpr std::int64_t max_attempts = 9;

/// Service codes that mean the row will never be accepted, however often it is sent.
constexpr std::array<std::string_view, 3> permanent_refusals = {"invalid_body", "unknown_action", "invalid_font_id"};

enum class Next { Continue, Stop };

bool is_permanent_refusal(const api::ServiceError& error)
{
    if (error.kind != api::ServiceError::Kind::ServerError)
        return false;
    for (std::string_view code : permanent_refusals) {
        if (error.text == code)
            return true;
    }
    return false;
}

/// Age on the service's clock: the event's service time against the service's time now.
std::int64_t age_of(App& app, const QueuedRow& row)
{
    return base::saturating_sub(api::service_now(app), base::saturating_add(row.at_unix, row.offset));
}

/// Removing a row that was delivered or dropped. When the delete fails, going on would read the
/// same row again (and send it again), so the flush stops instead.
Next forget_row(App& app, std::int64_t id)
{
    auto db = app.state.db().lock();
    return delete_row(*db, id) ? Next::Continue : Next::Stop;
}

/// The body to send: the stored object plus "at", the event's service time in UTC.
std::optional<nlohmann::json> request_body(const QueuedRow& row)
{
    nlohmann::json body = nlohmann::json::parse(row.body, nullptr, false);
    if (!body.is_object())
        return std::nullopt;
    body["at"] = format_event_time(base::saturating_add(row.at_unix, row.offset));
    return body;
}

Next classify_failure(App& app, const QueuedRow& row, const api::ServiceError& error,
                      const runtime::CancelToken& cancel)
{
    // No connection: the row stays exactly as it was.
    if (error.kind == api::ServiceError::Kind::Offline)
        return Next::Stop;
    // A request the caller cut short says nothing about the row.
    if (cancel.is_cancelled())
        return Next::Stop;
    const std::string code = commands::to_app_error(error).code;
    if (is_permanent_refusal(error)) {
        log::refused(row.action, code);
        return forget_row(app, row.id);
    }
    log::failed(row.action, code);
    {
        auto db = app.state.db().lock();
        count_failed_attempt(*db, row.id);
    }
    return Next::Stop;
}

Next deliver_row(App& app, const std::string& user_id, const QueuedRow& row, const runtime::CancelToken& cancel,
                 const Deliver& deliver)
{
    const std::int64_t age = age_of(app, row);
    if (age > max_age_seconds || row.attempts > max_attempts) {
        log::dropped(row.action, row.id, row.attempts, age);
        return forget_row(app, row.id);
    }
    const std::optional<nlohmann::json> body = request_body(row);
    if (!body)
        return forget_row(app, row.id);

    // No lock is held here: new events can be queued while the request is in flight.
    auto answer = deliver(app, user_id, *body, cancel);
    if (answer)
        return forget_row(app, row.id);
    return classify_failure(app, row, answer.error(), cancel);
}

std::optional<QueuedRow> read_oldest(App& app, const std::string& user_id)
{
    auto db = app.state.db().lock();
    return oldest_row(*db, user_id);
}
} // namespace

FlushOutcome flush_queue(App& app, const runtime::CancelToken& cancel)
{
    return flush_queue(app, cancel, api::call_action_as);
}

FlushOutcome flush_queue(App& app, const runtime::CancelToken& cancel, const Deliver& deliver)
{
    // Only the live session counts: the stored "user_id" is never used for delivery.
    const std::optional<std::string> user = signed_in_user(app);
    if (!user)
        return FlushOutcome::Stopped;
    auto slot = FlushSlot::instance().take(cancel);
    if (!slot)
        return FlushOutcome::Stopped;

    while (!cancel.is_cancelled()) {
        // Rows go out under the session's token, so stop as soon as another member (or nobody)
        // holds the session.
        if (signed_in_user(app) != user)
            return FlushOutcome::Stopped;
        const std::optional<QueuedRow> row = read_oldest(app, *user);
        if (!row)
            return FlushOutcome::Finished;
        if (deliver_row(app, *user, *row, cancel, deliver) == Next::Stop)
            return FlushOutcome::Stopped;
    }
    return FlushOutcome::Stopped;
}

} // namespace gx::queue
