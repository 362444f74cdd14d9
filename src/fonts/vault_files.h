#pragma once

// The rows of `vault_files`: one per stored member or free file. Each takes the
// connection with the database lock held, for that one statement.

#include "db/connection.h"

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gx::fonts {

struct StoredFile {
    std::int64_t index = 0;
    std::string file_name;
};

struct StoredVersion {
    std::int64_t index = 0;
    std::optional<std::string> ver;
};

/// Inserts the row, or updates name, length and time of an existing one; `ver` stays.
std::expected<void, db::DbError> record_stored_file(db::Connection& db, std::string_view font_id, std::int64_t index,
                                                    std::string_view file_name, std::int64_t len, std::int64_t now);
std::expected<void, db::DbError> set_file_ver(db::Connection& db, std::string_view font_id, std::int64_t index,
                                              const std::optional<std::string>& ver);
[[nodiscard]] std::expected<std::vector<StoredFile>, db::DbError> stored_files(db::Connection& db,
                                                                               std::string_view font_id);
/// A database failure gives no rows.
[[nodiscard]] std::vector<StoredVersion> stored_versions(db::Connection& db, std::string_view font_id);
/// None when there is no row or the query fails.
[[nodiscard]] std::optional<std::int64_t> stored_len(db::Connection& db, std::string_view font_id, std::int64_t index);
std::expected<void, db::DbError> forget_stored_file(db::Connection& db, std::string_view font_id, std::int64_t index);

struct StoredKey {
    std::string font_id;
    std::int64_t index = 0;
};
/// Every row, by font and index; a failure gives none.
[[nodiscard]] std::vector<StoredKey> all_stored_files(db::Connection& db);
/// Rows stored before versions were recorded; a failure gives none.
[[nodiscard]] std::vector<StoredKey> files_without_version(db::Connection& db);

} // namespace gx::fonts
