/*
 * Decides on each tick whether a usage heartbeat is queued, from the signed-in member, the fonts
 * that are on and the time of the last decision. The caller keeps that time between ticks.
 */
#include "queue/heartbeat.h"

#include "app/app.h"
#include "base/civil_date.h"
#include "base/saturating.h"
#include "fonts/active_fonts.h"
#include "queue/event_queue.h"
#include "queue/event_time.h"
#include "queue/signed_in_user.h"
#include "queue/usage_sessions.h"

#include <nlohmann/json.hpp>

namespace gx::queue {

namespace {
constexpr std::int64_t utc_plus_7_seconds = 25'200;
} // namespace

std::int64_t heartbeat_day(std::int64_t unix_seconds)
{
    // 17:00 UTC starts a new day: 61199 gives day 0, while 61200 + 25200 = 86400 gives day 1.
    return base::day_number(base::saturating_add(unix_seconds, utc_plus_7_seconds));
}

bool is_heartbeat_due(std::int64_t now, std::int64_t last)
{
    return base::saturating_sub(now, last) >= heartbeat_spacing_seconds || heartbeat_day(now) != heartbeat_day(last);
}

void report_heartbeat(App& app, HeartbeatState& state, std::int64_t now)
{
    std::vector<std::string> fonts_on;
    {
        auto db = app.state.db().lock();
        // The lock is released before the other overload runs, because queuing the event takes it
        // again.
        fonts_on = fonts::active_font_ids(*db);
    }
    report_heartbeat(app, state, fonts_on, now);
}

void report_heartbeat(App& app, HeartbeatState& state, const std::vector<std::string>& fonts_on, std::int64_t now)
{
    // Use is measured only while someone is signed in; the stored member does not count here.
    if (!signed_in_user(app))
        return;
    if (fonts_on.empty() || !is_heartbeat_due(now, state.last))
        return;
    // Set before the billable check, so a tick with nothing billable also waits for the next due
    // time.
    state.last = now;
    std::vector<std::string> billable = billable_only(app, fonts_on);
    if (billable.empty())
        return;
    enqueue_event(app, "heartbeat", {{"action", "heartbeat"}, {"font_ids", std::move(billable)}});
}

} // namespace gx::queue
