#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

struct sqlite3;
struct sqlite3_stmt;

namespace gx::db {

/// A failure reported by SQLite, with its own text.
struct DbError {
    int code = 0;
    std::string message;
};

/// A value bound to a `?N` parameter.
using Param = std::variant<std::nullptr_t, std::int64_t, std::string_view>;

/// One prepared statement. Parameters are always bound, never spliced into SQL text.
class Statement {
public:
    Statement(Statement&&) noexcept = default;
    Statement& operator=(Statement&&) noexcept = default;

    [[nodiscard]] std::expected<void, DbError> bind(int index, const Param& value);
    /// Advances to the next row: true when a row is available, false when done.
    [[nodiscard]] std::expected<bool, DbError> step();

    [[nodiscard]] bool is_null(int column) const;
    [[nodiscard]] std::int64_t column_int64(int column) const;
    [[nodiscard]] std::string column_text(int column) const;
    [[nodiscard]] std::optional<std::string> column_optional_text(int column) const;
    [[nodiscard]] std::optional<std::int64_t> column_optional_int64(int column) const;

private:
    friend class Connection;
    struct Finalize {
        void operator()(sqlite3_stmt* statement) const;
    };
    Statement(sqlite3* connection, sqlite3_stmt* statement) : connection_(connection), statement_(statement) {}
    [[nodiscard]] DbError error() const;

    sqlite3* connection_;
    std::unique_ptr<sqlite3_stmt, Finalize> statement_;
};

/// One SQLite connection. Not thread-safe by itself: `Db` puts it behind a mutex.
class Connection {
public:
    /// Opens (creating if missing) the database file read-write; a file that can only be
    /// read is refused.
    [[nodiscard]] static std::expected<Connection, DbError> open(const std::filesystem::path& file);
    /// Opens a fresh in-memory database.
    [[nodiscard]] static std::expected<Connection, DbError> open_memory();

    Connection(Connection&&) noexcept = default;
    Connection& operator=(Connection&&) noexcept = default;

    /// Runs a batch of statements with no parameters (schema scripts, pragmas).
    [[nodiscard]] std::expected<void, DbError> exec_batch(const char* sql);
    [[nodiscard]] std::expected<Statement, DbError> prepare(std::string_view sql);
    /// Prepares, binds `params` to ?1, ?2 … and runs one statement to completion.
    [[nodiscard]] std::expected<void, DbError> run(std::string_view sql, std::initializer_list<Param> params = {});
    /// Prepares and binds, leaving the rows to be read with `step`.
    [[nodiscard]] std::expected<Statement, DbError> query(std::string_view sql,
                                                          std::initializer_list<Param> params = {});

    /// Rows changed by the last insert, update or delete.
    [[nodiscard]] std::int64_t changes() const;
    [[nodiscard]] std::int64_t last_insert_rowid() const;

private:
    struct Close {
        void operator()(sqlite3* connection) const;
    };
    explicit Connection(sqlite3* connection) : connection_(connection) {}
    [[nodiscard]] DbError error() const;

    std::unique_ptr<sqlite3, Close> connection_;
};

} // namespace gx::db
