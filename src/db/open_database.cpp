/*
 * Opens the database for the process and brings its tables up to date, trying the file first and
 * memory second. Both ways go through prepare_schema, so later code meets the same tables
 * whichever storage is used. The Db returned records which one it was.
 */
#include "db/open_database.h"

#include "base/path_text.h"
#include "db/schema.h"

#include <cstdio>
#include <system_error>

namespace gx::db {

std::expected<void, DbError> prepare_schema(Connection& connection)
{
    // When WAL cannot be used, as in memory, SQLite reports the mode it kept as a result row and
    // not as an error, so this does not stop the fallback.
    if (auto wal = connection.exec_batch("pragma journal_mode = WAL"); !wal)
        return wal;
    if (auto full = connection.exec_batch("pragma synchronous = FULL"); !full)
        return full;
    if (auto schema = connection.exec_batch(schema_batch); !schema)
        return schema;
    // Runs after the batch, because the upgrades alter tables that the batch creates.
    for (const char* upgrade : schema_upgrades)
        (void)connection.exec_batch(upgrade);
    return {};
}

namespace {
std::expected<Connection, DbError> open_file(const std::filesystem::path& data_folder)
{
    std::error_code ignored;
    // A folder that cannot be created shows up as a failure of the open that follows, so the error
    // is not examined here.
    std::filesystem::create_directories(data_folder, ignored);
    auto connection = Connection::open(data_folder / database_file_name);
    if (!connection)
        return connection;
    // On failure the connection goes out of scope here and is closed before the fallback is
    // opened.
    if (auto prepared = prepare_schema(*connection); !prepared)
        return std::unexpected(prepared.error());
    return connection;
}
} // namespace

std::expected<std::unique_ptr<Db>, std::string> open_database(const std::filesystem::path& data_folder)
{
    auto file = open_file(data_folder);
    // Db holds a mutex and cannot be moved, so it is built in place on the heap.
    if (file)
        return std::make_unique<Db>(std::move(*file), Db::Storage::File);
    // Say why, so the person can see why nothing of this run is kept.
    std::string line = "db: ใช้ " + base::path_text(data_folder / database_file_name) + " ไม่ได้ (" + file.error().message +
                       ") — ใช้ฐานข้อมูลในหน่วยความจำแทน ข้อมูลรอบนี้จะไม่ถูกเก็บ\n";
    std::fwrite(line.data(), 1, line.size(), stderr);

    auto memory = Connection::open_memory();
    if (!memory)
        return std::unexpected(std::string(memory_database_failed));
    // The fallback gets the schema too, so the session works normally until exit.
    (void)prepare_schema(*memory);
    return std::make_unique<Db>(std::move(*memory), Db::Storage::Memory);
}

} // namespace gx::db
