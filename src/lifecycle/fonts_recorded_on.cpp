/*
 * Answers from the local database, under its lock, whether at least one row of active_fonts has no
 * deactivation time.
 */
#include "lifecycle/fonts_recorded_on.h"

#include "app/app.h"

namespace gx::lifecycle {

bool any_font_recorded_on(App& app)
{
    auto db = app.state.db().lock();
    auto statement = db->query("select 1 from active_fonts where deactivated_at is null limit 1");
    if (!statement)
        return false;
    auto row = statement->step();
    return row && *row;
}

} // namespace gx::lifecycle
