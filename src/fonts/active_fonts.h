#pragma once

#include "db/connection.h"

#include <string>
#include <vector>

namespace gx::fonts {

/// Ids of the fonts that are on and not held back, in the order they were switched on.
/// Takes the connection with the database lock held; a read failure gives an empty list.
[[nodiscard]] std::vector<std::string> active_font_ids(db::Connection& db);

} // namespace gx::fonts
