/*
 * Stores settings as text in the kv table, with numbers kept in decimal, and clears one member's
 * data for the next. Reads fold errors into a missing value, while the setters report them. The
 * functions take no lock themselves and work on the connection they are given.
 */
#include "db/kv.h"

#include <charconv>

namespace gx::db {

std::optional<std::string> kv_get(Connection& db, std::string_view key)
{
    auto statement = db.query("select v from kv where k = ?1", {key});
    if (!statement)
        return std::nullopt;
    auto row = statement->step();
    if (!row || !*row)
        return std::nullopt;
    return statement->column_text(0);
}

std::optional<std::int64_t> parse_i64(std::string_view text)
{
    // from_chars takes a leading '-' but not '+'.
    if (!text.empty() && text.front() == '+') {
        // "+5" is parsed as "5". "+-5" is refused here, since from_chars would read the remaining
        // "-5" as a valid number.
        text.remove_prefix(1);
        if (!text.empty() && (text.front() == '-' || text.front() == '+'))
            return std::nullopt;
    }
    std::int64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be used up: "12x" stops at the x and is refused, as is
    // 9223372036854775808, one above the largest value.
    if (error != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return value;
}

std::optional<std::int64_t> kv_get_i64(Connection& db, std::string_view key)
{
    auto text = kv_get(db, key);
    if (!text)
        return std::nullopt;
    return parse_i64(*text);
}

std::expected<void, DbError> kv_set(Connection& db, std::string_view key, std::string_view value)
{
    // An existing key has its value replaced, so each key keeps a single row.
    return db.run("insert into kv (k, v) values (?1, ?2) on conflict (k) do update set v = excluded.v", {key, value});
}

std::expected<void, DbError> kv_set_i64(Connection& db, std::string_view key, std::int64_t value)
{
    return kv_set(db, key, std::to_string(value));
}

void kv_delete(Connection& db, std::string_view key)
{
    (void)db.run("delete from kv where k = ?1", {key});
}

void reset_for_user(Connection& db, std::string_view new_user_id)
{
    // The new user id is written last, and only when every delete worked. After a failed delete
    // the old id therefore stays beside whatever data is left.
    if (!db.run("delete from active_fonts"))
        return;
    if (!db.run("delete from fonts_cache"))
        return;
    if (!db.run("delete from kv where k = ?1", {keys::email}))
        return;
    (void)kv_set(db, keys::user_id, new_user_id);
}

} // namespace gx::db
