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
        if (!row)
            return {};
        if (!*row)
            return ids;
        ids.push_back(rows->column_text(0));
    }
}

} // namespace gx::fonts
