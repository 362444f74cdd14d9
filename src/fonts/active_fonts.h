#pragma once

// The rows of `active_fonts`: the history of use, one row per font ever switched on.
// Each takes the connection with the database lock held, for that one statement.

#include "db/connection.h"
#include "library/library.h"

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gx::fonts {

/// Ids of the fonts that are on and not held back, in the order they were switched on.
/// Takes the connection with the database lock held; a read failure gives an empty list.
[[nodiscard]] std::vector<std::string> active_font_ids(db::Connection& db);

/// A font recorded as on, held back or not.
struct RowOn {
    std::string font_id;
    bool held_back = false;
    library::FontSource source = library::FontSource::Sub;
};

/// The fonts recorded as on, in the order they were switched on; a read failure gives none.
[[nodiscard]] std::vector<RowOn> rows_on(db::Connection& db);

/// The font's row when it is recorded as on; none otherwise or when it cannot be read.
[[nodiscard]] std::optional<RowOn> row_on(db::Connection& db, std::string_view font_id);

/// Records the font as on now (clearing any hold-back and switch-off).
std::expected<void, db::DbError> record_font_on(db::Connection& db, std::string_view font_id,
                                                library::FontSource source, bool billable, std::int64_t now);
std::expected<void, db::DbError> record_font_off(db::Connection& db, std::string_view font_id, std::int64_t now);
std::expected<void, db::DbError> set_held_back(db::Connection& db, std::string_view font_id, bool held_back);

} // namespace gx::fonts
