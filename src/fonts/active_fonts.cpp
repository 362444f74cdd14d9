/*
 * Keeps the on, off and held-back state of fonts in one table, where a row counts as on while
 * `deactivated_at` is null and as held back while `suspended` is nonzero. Switching off stamps the
 * row and leaves it in the table, and switching on again reuses it through the upsert. The readers
 * turn database errors into empty results, while the writers pass them to the caller.
 */
#include "fonts/active_fonts.h"

namespace gx::fonts {

std::vector<std::string> active_font_ids(db::Connection& db)
{
    std::vector<std::string> ids;
    auto rows = db.query("select font_id from active_fonts where deactivated_at is null and suspended = 0 "
                         "order by activated_at, rowid");
    if (!rows)
        return ids;
    while (true) {
        auto row = rows->step();
        // A failed step drops the ids already read, so the caller gets the full list or none of
        // it.
        if (!row)
            return {};
        if (!*row)
            return ids;
        ids.push_back(rows->column_text(0));
    }
}

std::vector<RowOn> rows_on(db::Connection& db)
{
    auto rows = db.query("select font_id, suspended, source from active_fonts where deactivated_at is null "
                         "order by activated_at, rowid");
    if (!rows)
        return {};
    std::vector<RowOn> out;
    while (true) {
        auto row = rows->step();
        if (!row)
            return {};
        if (!*row)
            return out;
        // Source text other than "free" reads as Sub.
        out.push_back({rows->column_text(0), rows->column_int64(1) != 0,
                       rows->column_text(2) == "free" ? library::FontSource::Free : library::FontSource::Sub});
    }
}

std::optional<RowOn> row_on(db::Connection& db, std::string_view font_id)
{
    auto rows = db.query("select suspended, source from active_fonts where font_id = ?1 and deactivated_at is null",
                         {font_id});
    if (!rows)
        return std::nullopt;
    auto row = rows->step();
    // A failed read and a font that is not on look the same to the caller.
    if (!row || !*row)
        return std::nullopt;
    return RowOn{std::string(font_id), rows->column_int64(0) != 0,
                 rows->column_text(1) == "free" ? library::FontSource::Free : library::FontSource::Sub};
}

std::expected<void, db::DbError> record_font_on(db::Connection& db, std::string_view font_id,
                                                library::FontSource source, bool billable, std::int64_t now)
{
    // The conflict clause needs `font_id` to be unique in the table.
    return db.run("insert into active_fonts (font_id, activated_at, source, billable) values (?1, ?2, ?3, ?4) "
                  "on conflict (font_id) do update set activated_at = excluded.activated_at, "
                  "source = excluded.source, billable = excluded.billable, suspended = 0, deactivated_at = null",
                  {font_id, now, source == library::FontSource::Free ? "free" : "sub",
                   static_cast<std::int64_t>(billable ? 1 : 0)});
}

std::expected<void, db::DbError> record_font_off(db::Connection& db, std::string_view font_id, std::int64_t now)
{
    // An unknown id changes no row and still succeeds; `suspended` keeps its value.
    return db.run("update active_fonts set deactivated_at = ?2 where font_id = ?1", {font_id, now});
}

std::expected<void, db::DbError> set_held_back(db::Connection& db, std::string_view font_id, bool held_back)
{
    // The flag is also set on a row that is off, where the readers above ignore it.
    return db.run("update active_fonts set suspended = ?2 where font_id = ?1",
                  {font_id, static_cast<std::int64_t>(held_back ? 1 : 0)});
}

} // namespace gx::fonts
