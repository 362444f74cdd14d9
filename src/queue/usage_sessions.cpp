/*
 * Turns font use into queued events. Font lists first go through a lookup per id in active_fonts,
 * under a database lock that is released before the event is queued, and a list left empty queues
 * nothing. The session end without a font list skips that lookup and is queued whatever the
 * records say.
 */
#include "queue/usage_sessions.h"

#include "app/app.h"
#include "queue/event_queue.h"

#include <nlohmann/json.hpp>

namespace gx::queue {

namespace {
/// Only a readable record that says 0 makes a font free of charge; anything unclear is billed.
bool is_billable(db::Connection& db, const std::string& font_id)
{
    auto statement = db.query("select billable from active_fonts where font_id = ?1", {std::string_view(font_id)});
    if (!statement)
        return true;
    auto row = statement->step();
    // A failed step and a missing row end the same way: the font counts as billable.
    if (!row || !*row)
        return true;
    // Null is tested on its own so that it cannot pass for a recorded 0.
    return statement->is_null(0) || statement->column_int64(0) != 0;
}
} // namespace

std::vector<std::string> billable_only(App& app, const std::vector<std::string>& font_ids)
{
    std::vector<std::string> billable;
    // Returns before the lock, so an empty list never waits for the database.
    if (font_ids.empty())
        return billable;
    auto db = app.state.db().lock();
    for (const std::string& id : font_ids) {
        // Order and duplicates survive: with a recorded as 0 and b without a record, {b, a, b}
        // gives {b, b}.
        if (is_billable(*db, id))
            billable.push_back(id);
    }
    return billable;
}

void report_session_start(App& app, const std::vector<std::string>& font_ids)
{
    report_session_start_for(app, event_member(app), font_ids);
}

void report_session_start_for(App& app, const std::optional<std::string>& member,
                              const std::vector<std::string>& font_ids)
{
    std::vector<std::string> billable = billable_only(app, font_ids);
    if (billable.empty())
        return;
    enqueue_event_for(app, member, "session_start",
                      {{"action", "session_start"}, {"font_ids", std::move(billable)}});
}

void report_session_end(App& app, std::string_view reason)
{
    enqueue_event(app, "session_end", {{"action", "session_end"}, {"reason", reason}});
}

void report_session_end(App& app, const std::vector<std::string>& font_ids, std::string_view reason)
{
    std::vector<std::string> billable = billable_only(app, font_ids);
    if (billable.empty())
        return;
    enqueue_event(app, "session_end",
                  {{"action", "session_end"}, {"reason", reason}, {"font_ids", std::move(billable)}});
}

} // namespace gx::queue
