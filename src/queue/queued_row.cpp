/*
 * Reads, deletes and updates single queue rows for the flush, which handles one row at a time.
 */
#include "queue/queued_row.h"

namespace gx::queue {

std::optional<QueuedRow> oldest_row(db::Connection& db, std::string_view user_id)
{
    // Ordered by id because several events of a member can share one stored time.
    auto statement = db.query(
        "select id, action, body, at_unix, offset, attempts from queue where user_id = ?1 order by id limit 1",
        {user_id});
    if (!statement)
        return std::nullopt;
    // A failed step and a step that finds no row both end as none, so the caller cannot tell them
    // apart.
    auto row = statement->step();
    if (!row || !*row)
        return std::nullopt;
    return QueuedRow{
        .id = statement->column_int64(0),
        .action = statement->column_text(1),
        .body = statement->column_text(2),
        .at_unix = statement->column_int64(3),
        .offset = statement->column_int64(4),
        .attempts = statement->column_int64(5),
    };
}

bool delete_row(db::Connection& db, std::int64_t id)
{
    return db.run("delete from queue where id = ?1", {id}).has_value();
}

void count_failed_attempt(db::Connection& db, std::int64_t id)
{
    (void)db.run("update queue set attempts = attempts + 1 where id = ?1", {id});
}

} // namespace gx::queue
