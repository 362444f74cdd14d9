/*
 * Reads and writes the rows of `vault_files`, one statement per call. The reading functions go
 * through `collect`, which steps a query to its end and turns each row into a value, all or
 * nothing. `stored_files` passes a database error on; the other readers fold it into an empty
 * result, where a failure looks the same as no rows.
 */
#include "fonts/vault_files.h"

namespace gx::fonts {

namespace {

/// Reads every row of a prepared query with `read`; a failure part-way gives none.
template<typename Row, typename Read>
std::expected<std::vector<Row>, db::DbError> collect(std::expected<db::Statement, db::DbError> rows, Read read)
{
    // A query that could not be prepared arrives here as an error, so callers need not check it
    // first.
    if (!rows)
        return std::unexpected(rows.error());
    std::vector<Row> out;
    while (true) {
        // A step has three outcomes: an error, false past the last row, or true with a row that
        // must be read before the next step.
        auto more = rows->step();
        if (!more)
            return std::unexpected(more.error());
        if (!*more)
            return out;
        out.push_back(read(*rows));
    }
}

StoredKey read_key(db::Statement& row)
{
    return {row.column_text(0), row.column_int64(1)};
}

} // namespace

std::expected<void, db::DbError> record_stored_file(db::Connection& db, std::string_view font_id, std::int64_t index,
                                                    std::string_view file_name, std::int64_t len, std::int64_t now)
{
    // The pair of font_id and file_index decides between insert and update. `ver` is not named, so
    // an update keeps the old version until `set_file_ver` writes another.
    return db.run("insert into vault_files (font_id, file_index, file_name, len, fetched_at) values (?1, ?2, ?3, ?4, ?5) "
                  "on conflict (font_id, file_index) do update set file_name = excluded.file_name, len = excluded.len, "
                  "fetched_at = excluded.fetched_at",
                  {font_id, index, file_name, len, now});
}

std::expected<void, db::DbError> set_file_ver(db::Connection& db, std::string_view font_id, std::int64_t index,
                                              const std::optional<std::string>& ver)
{
    // Without a version the column becomes null, and `files_without_version` lists the row again.
    db::Param value = nullptr;
    if (ver)
        value = std::string_view(*ver);
    // An update that matches no row is no error in SQL, so the row must be recorded first.
    return db.run("update vault_files set ver = ?3 where font_id = ?1 and file_index = ?2", {font_id, index, value});
}

std::expected<std::vector<StoredFile>, db::DbError> stored_files(db::Connection& db, std::string_view font_id)
{
    return collect<StoredFile>(
        db.query("select file_index, file_name from vault_files where font_id = ?1 order by file_index", {font_id}),
        [](db::Statement& row) { return StoredFile{row.column_int64(0), row.column_text(1)}; });
}

std::vector<StoredVersion> stored_versions(db::Connection& db, std::string_view font_id)
{
    auto rows = collect<StoredVersion>(
        db.query("select file_index, ver from vault_files where font_id = ?1 order by file_index", {font_id}),
        [](db::Statement& row) { return StoredVersion{row.column_int64(0), row.column_optional_text(1)}; });
    return rows ? std::move(*rows) : std::vector<StoredVersion>{};
}

std::optional<std::int64_t> stored_len(db::Connection& db, std::string_view font_id, std::int64_t index)
{
    auto rows = collect<std::int64_t>(
        db.query("select len from vault_files where font_id = ?1 and file_index = ?2", {font_id, index}),
        [](db::Statement& row) { return row.column_int64(0); });
    // The two keys name at most one row, so the first is the whole answer.
    if (!rows || rows->empty())
        return std::nullopt;
    return rows->front();
}

std::expected<void, db::DbError> forget_stored_file(db::Connection& db, std::string_view font_id, std::int64_t index)
{
    // Deleting a row that is not there succeeds as well.
    return db.run("delete from vault_files where font_id = ?1 and file_index = ?2", {font_id, index});
}

std::vector<StoredKey> all_stored_files(db::Connection& db)
{
    auto rows = collect<StoredKey>(db.query("select font_id, file_index from vault_files order by font_id, file_index"),
                                   read_key);
    return rows ? std::move(*rows) : std::vector<StoredKey>{};
}

std::vector<StoredKey> files_without_version(db::Connection& db)
{
    auto rows = collect<StoredKey>(db.query("select font_id, file_index from vault_files where ver is null"), read_key);
    return rows ? std::move(*rows) : std::vector<StoredKey>{};
}

} // namespace gx::fonts
