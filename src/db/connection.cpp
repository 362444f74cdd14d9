/*
 * Wraps the SQLite C interface in owning handles and turns its result codes into std::expected
 * values. A Connection prepares a Statement, which is bound, stepped and then read column by
 * column; query stops before the first step, while run steps to the end. Both handles are released
 * by their unique_ptr deleters, so early returns need no clean-up. Error texts come from the
 * connection's latest call, so they have to be fetched before another call is made on it.
 */
#include "db/connection.h"

#include "base/path_text.h"

#include <sqlite3.h>

namespace gx::db {

namespace {
// Without a connection there is no message to ask for, so the general text for the code is used.
DbError error_of(sqlite3* connection, int code)
{
    const char* text = connection ? sqlite3_errmsg(connection) : sqlite3_errstr(code);
    return DbError{code, text ? text : "unknown database error"};
}

} // namespace

void Statement::Finalize::operator()(sqlite3_stmt* statement) const
{
    sqlite3_finalize(statement);
}

// The v2 close accepts statements that are still open: SQLite then puts off freeing the connection
// until the last of them is finalized.
void Connection::Close::operator()(sqlite3* connection) const
{
    sqlite3_close_v2(connection);
}

DbError Statement::error() const
{
    return error_of(connection_, sqlite3_errcode(connection_));
}

std::expected<void, DbError> Statement::bind(int index, const Param& value)
{
    sqlite3_stmt* raw = statement_.get();
    // SQLITE_TRANSIENT makes SQLite copy the text during the call, so the viewed string need not
    // outlive the bind.
    int code = std::visit(
        [&](const auto& v) -> int {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::nullptr_t>)
                return sqlite3_bind_null(raw, index);
            else if constexpr (std::is_same_v<T, std::int64_t>)
                return sqlite3_bind_int64(raw, index, v);
            else
                return sqlite3_bind_text(raw, index, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
        },
        value);
    if (code != SQLITE_OK)
        return std::unexpected(error());
    return {};
}

std::expected<bool, DbError> Statement::step()
{
    int code = sqlite3_step(statement_.get());
    if (code == SQLITE_ROW)
        return true;
    if (code == SQLITE_DONE)
        return false;
    return std::unexpected(error());
}

bool Statement::is_null(int column) const
{
    return sqlite3_column_type(statement_.get(), column) == SQLITE_NULL;
}

std::int64_t Statement::column_int64(int column) const
{
    return sqlite3_column_int64(statement_.get(), column);
}

std::string Statement::column_text(int column) const
{
    // The text is fetched before its size, because the fetch may convert the value and the byte
    // count must describe the converted form. Using the size keeps embedded zero bytes; a NULL
    // column gives an empty string.
    const auto* text = sqlite3_column_text(statement_.get(), column);
    int size = sqlite3_column_bytes(statement_.get(), column);
    return text ? std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(size)) : std::string();
}

std::optional<std::string> Statement::column_optional_text(int column) const
{
    // Keeps NULL apart from a stored empty string, which column_text alone cannot do.
    if (is_null(column))
        return std::nullopt;
    return column_text(column);
}

std::optional<std::int64_t> Statement::column_optional_int64(int column) const
{
    if (is_null(column))
        return std::nullopt;
    return column_int64(column);
}

std::expected<Connection, DbError> Connection::open(const std::filesystem::path& file)
{
    sqlite3* raw = nullptr;
    // NOMUTEX leaves out SQLite's own lock on the connection, so callers must not use it from two
    // threads at once.
    int code = sqlite3_open_v2(base::path_text(file).c_str(), &raw,
                               SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    // Ownership is taken before the code is checked, because a failed open usually still hands
    // back a handle that must be closed. That handle also supplies the error text.
    Connection connection(raw);
    if (code != SQLITE_OK)
        return std::unexpected(error_of(raw, code));
    // From here on errors carry the extended codes, so comparing one with a primary code needs the
    // low eight bits only.
    sqlite3_extended_result_codes(raw, 1);
    // SQLite quietly opens a file it may not write read-only; every later write would fail.
    if (sqlite3_db_readonly(raw, "main") == 1)
        return std::unexpected(DbError{SQLITE_READONLY, "the file can only be opened read-only"});
    return connection;
}

std::expected<Connection, DbError> Connection::open_memory()
{
    sqlite3* raw = nullptr;
    int code = sqlite3_open_v2(":memory:", &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                               nullptr);
    Connection connection(raw);
    if (code != SQLITE_OK)
        return std::unexpected(error_of(raw, code));
    return connection;
}

DbError Connection::error() const
{
    return error_of(connection_.get(), sqlite3_errcode(connection_.get()));
}

std::expected<void, DbError> Connection::exec_batch(const char* sql)
{
    char* message = nullptr;
    // Execution stops at the first statement that fails; those before it stay applied unless the
    // batch opened a transaction.
    int code = sqlite3_exec(connection_.get(), sql, nullptr, nullptr, &message);
    if (code == SQLITE_OK)
        return {};
    // The message is copied before sqlite3_free releases SQLite's buffer.
    DbError error{code, message ? message : sqlite3_errstr(code)};
    sqlite3_free(message);
    return std::unexpected(error);
}

std::expected<Statement, DbError> Connection::prepare(std::string_view sql)
{
    sqlite3_stmt* raw = nullptr;
    int code = sqlite3_prepare_v2(connection_.get(), sql.data(), static_cast<int>(sql.size()), &raw, nullptr);
    // After a failed prepare raw is null, and the unique_ptr then has nothing to finalize.
    Statement statement(connection_.get(), raw);
    if (code != SQLITE_OK)
        return std::unexpected(error());
    return statement;
}

std::expected<Statement, DbError> Connection::query(std::string_view sql, std::initializer_list<Param> params)
{
    auto statement = prepare(sql);
    if (!statement)
        return std::unexpected(statement.error());
    // SQLite numbers parameters from 1, so {key, value} binds key to ?1 and value to ?2.
    int index = 1;
    for (const auto& param : params) {
        if (auto bound = statement->bind(index++, param); !bound)
            return std::unexpected(bound.error());
    }
    return statement;
}

std::expected<void, DbError> Connection::run(std::string_view sql, std::initializer_list<Param> params)
{
    auto statement = query(sql, params);
    if (!statement)
        return std::unexpected(statement.error());
    // Any rows are stepped over and dropped; the statement is complete only when step reports no
    // more.
    while (true) {
        auto row = statement->step();
        if (!row)
            return std::unexpected(row.error());
        if (!*row)
            return {};
    }
}

std::int64_t Connection::changes() const
{
    // Statements of other kinds, such as a select, leave this count as it was.
    return sqlite3_changes64(connection_.get());
}

std::int64_t Connection::last_insert_rowid() const
{
    return sqlite3_last_insert_rowid(connection_.get());
}

} // namespace gx::db
