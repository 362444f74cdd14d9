#pragma once

#include "db/db.h"

#include <filesystem>
#include <memory>

namespace gx::db {

/// The file name of the database inside the data folder.
inline constexpr const char* database_file_name = "index.db";

/// Start-up stops with this when not even an in-memory database can be opened.
inline constexpr const char* memory_database_failed = "เปิดฐานข้อมูลในหน่วยความจำไม่สำเร็จ";

/// Opens `index.db` in `data_folder` (creating folder and file as needed) with WAL and
/// synchronous FULL, the schema and its upgrades. When the file cannot be opened or
/// prepared (a file that opens only read-only included), falls back to an in-memory
/// database with the same schema, which keeps nothing after exit, and says why on
/// standard error. Fails only when even that cannot be opened.
[[nodiscard]] std::expected<std::unique_ptr<Db>, std::string> open_database(const std::filesystem::path& data_folder);

/// Applies the pragmas, the schema batch and the upgrades to an open connection.
[[nodiscard]] std::expected<void, DbError> prepare_schema(Connection& connection);

} // namespace gx::db
