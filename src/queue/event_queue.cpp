/*
 * Stores usage events as rows of table `queue`, from which delivery later takes the lowest id
 * first. The calls that work on the whole app settle on a member, then take the database lock and
 * pass the local time and clock offset to `enqueue`. Time and offset stay in separate columns and
 * are added only at delivery.
 */
#include "queue/event_queue.h"

#include "app/app.h"
#include "base/json_text.h"
#include "db/kv.h"
#include "queue/queue_log.h"
#include "queue/signed_in_user.h"

#include <optional>
#include <string>

namespace gx::queue {

namespace {
// Reading the newest time and inserting in one statement keeps the time monotonic even when the
// read would fail: then the insert fails too, instead of storing an earlier time.
constexpr std::string_view insert_monotonic =
    "insert into queue (user_id, action, body, at_unix, offset) "
    "select ?1, ?2, ?3, max(?4, coalesce(max(at_unix), 0)), ?5 from queue where user_id = ?1";

} // namespace

std::expected<std::int64_t, db::DbError> enqueue(db::Connection& db, std::string_view user_id,
                                                 std::string_view action, const nlohmann::json& body,
                                                 std::int64_t offset, std::int64_t at)
{
    const std::string text = base::json_text(body);
    // With 1000 as the member's newest time, an event at 990 is stored as 1000. For a first event
    // max() is null, coalesce makes it 0, and the aggregate still yields one row to insert.
    if (auto inserted = db.run(insert_monotonic, {user_id, action, std::string_view(text), at, offset}); !inserted)
        return std::unexpected(inserted.error());
    return db.last_insert_rowid();
}

std::optional<std::string> event_member(App& app)
{
    if (auto live = signed_in_user(app))
        return live;
    auto db = app.state.db().lock();
    auto stored = db::kv_get(*db, db::keys::user_id);
    if (!stored || stored->empty())
        return std::nullopt;
    return stored;
}

void enqueue_event(App& app, std::string_view action, const nlohmann::json& body)
{
    enqueue_event_for(app, event_member(app), action, body);
}

void enqueue_event_for(App& app, const std::optional<std::string>& member, std::string_view action,
                       const nlohmann::json& body)
{
    if (!member || member->empty())
        return;
    bool written = true;
    {
        // The lock ends with this block, before a failed write is logged.
        auto db = app.state.db().lock();
        const std::int64_t offset = app.state.process().clock_offset.load();
        written = enqueue(*db, *member, action, body, offset, app.clock.now_unix()).has_value();
    }
    if (!written)
        log::write_failed(action);
}

} // namespace gx::queue
