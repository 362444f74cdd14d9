/*
 * Ties work to the member and registration generation present when it starts, and later tells
 * whether that generation still stands.
 */
#include "fonts/moment.h"

#include "app/app.h"
#include "queue/event_queue.h"

namespace gx::fonts {

Moment capture_moment(App& app)
{
    auto batch = app.system_fonts.batch();
    return Moment{queue::event_member(app), batch.generation()};
}

bool still_holds(App& app, const Moment& moment)
{
    return moment.holds(app.system_fonts.batch());
}

void end_moment(App& app)
{
    app.system_fonts.end_moment();
}

} // namespace gx::fonts
