#include "queue/previous_run.h"

#include "app/app.h"
#include "db/kv.h"
#include "queue/event_queue.h"
#include "queue/queue_log.h"

#include <nlohmann/json.hpp>

namespace gx::queue {

namespace {
/// Held-back fonts count: they are still on as far as the member's use goes.
bool fonts_recorded_on(db::Connection& db)
{
    auto statement = db.query("select 1 from active_fonts where deactivated_at is null limit 1");
    if (!statement)
        return false;
    auto row = statement->step();
    return row && *row;
}
} // namespace

void close_previous_run(App& app)
{
    bool written = true;
    {
        auto db = app.state.db().lock();
        const std::optional<std::string> user = db::kv_get(*db, db::keys::user_id);
        if (!user || user->empty() || !fonts_recorded_on(*db))
            return;
        const std::int64_t at = db::kv_get_i64(*db, db::keys::last_tick).value_or(app.clock.now_unix());
        const std::int64_t offset = app.state.process().clock_offset.load();
        written = enqueue(*db, *user, "session_end", {{"action", "session_end"}, {"reason", "quit"}}, offset, at)
                      .has_value();
    }
    // The start-up goes on either way; the line at least leaves a trace of the lost event.
    if (!written)
        log::write_failed("session_end");
}

} // namespace gx::queue
