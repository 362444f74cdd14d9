/*
 * Runs the rounds one after another, each after a pause. A signed-in round reports the heartbeat
 * before it delivers the queue, so that delivery can include it, and may then check the status. A
 * signed-out round can do no more than that check. The round counter paces both the status checks
 * and the wait after a stopped delivery.
 */
#include "lifecycle/ticker.h"

#include "app/app.h"
#include "db/kv.h"
#include "fonts/active_fonts.h"
#include "lifecycle/status_check.h"
#include "queue/signed_in_user.h"

namespace gx::lifecycle {

void Ticker::run(const runtime::CancelToken& cancel)
{
    while (app_.clock.sleep_for(round_pause, cancel) && !cancel.is_cancelled())
        run_round(cancel);
}

void Ticker::run_round(const runtime::CancelToken& cancel)
{
    // Counted first, so round 1 is no status round and round 2 is (2 % 2 == 0).
    ++round_;
    const std::int64_t now = app_.clock.now_unix();
    record_alive(now);
    if (!queue::signed_in_user(app_)) {
        signed_out_round(cancel);
        return;
    }
    const std::vector<std::string> fonts_on = read_fonts_on();
    queue::report_heartbeat(app_, heartbeat_, fonts_on, now);
    deliver_when_due(cancel);
    if (!fonts_on.empty() && is_status_round())
        status_check(app_, steps_, cancel);
}

void Ticker::record_alive(std::int64_t now)
{
    auto db = app_.state.db().lock();
    (void)db::kv_set_i64(*db, db::keys::last_tick, now);
}

std::vector<std::string> Ticker::read_fonts_on()
{
    auto db = app_.state.db().lock();
    return fonts::active_font_ids(*db);
}

/// A library opened without the service at start holds no session; the status
/// check is what reconnects it.
void Ticker::signed_out_round(const runtime::CancelToken& cancel)
{
    if (app_.state.handle().screen() != state::Screen::Library)
        return;
    if (read_fonts_on().empty() || !is_status_round())
        return;
    status_check(app_, steps_, cancel);
}

void Ticker::deliver_when_due(const runtime::CancelToken& cancel)
{
    if (round_ < next_delivery_round_)
        return;
    // A stop in round 3 sets 13: rounds 4 to 12 return early and round 13 delivers again.
    if (steps_.flush_queue(app_, cancel) == queue::FlushOutcome::Stopped)
        next_delivery_round_ = round_ + delivery_back_off_rounds;
}

} // namespace gx::lifecycle
