/*
 * Holds the named changes to what the page shows. A change runs as one step under the handle's
 * lock and the push is asked for after the lock is released, so no push carries half a change. The
 * outdated screen is final: moves to another screen go through a check that leaves it in place.
 * The last check of each font is kept in a map beside the rows and copied onto rows that are on,
 * which lets it survive a new list of rows.
 */
#include "state/snapshot_updates.h"

#include <algorithm>

namespace gx::state::updates {

namespace {
template<typename Change>
void update(AppHandleState& handle, Change&& change)
{
    // The push waits until the lock is released: without a pacer it copies the snapshot on this
    // thread, which takes the same non-recursive lock. For the same reason `change` must not call
    // the handle.
    handle.with([&](HandleData& data) { change(data); });
    handle.push_state();
}

template<typename Change>
void update_snapshot(AppHandleState& handle, Change&& change)
{
    update(handle, [&](HandleData& data) { change(data.snapshot); });
}

void set_screen(StateSnapshot& snapshot, Screen screen)
{
    // Once outdated, the screen stays so, while the caller's other changes still apply:
    // show_sign_in then still clears the rows and the e-mail.
    if (snapshot.screen != Screen::Outdated)
        snapshot.screen = screen;
}

/// Each row that is on shows its font's last check; a row that is off, none.
void show_readiness(HandleData& data)
{
    for (auto& row : data.snapshot.fonts) {
        // A row that is off counts as not found, so a check left in the map is not shown on it.
        auto found = row.active ? data.readiness.find(row.id) : data.readiness.end();
        row.ready = found != data.readiness.end() ? std::optional(found->second) : std::nullopt;
    }
}

template<typename Change>
void update_row(AppHandleState& handle, const std::string& font_id, Change&& change)
{
    update_snapshot(handle, [&](StateSnapshot& snapshot) {
        auto row = std::ranges::find(snapshot.fonts, font_id, &FontEntry::id);
        // An id without a row, such as one dropped by a newer list, changes nothing; the push is
        // still asked for.
        if (row != snapshot.fonts.end())
            change(*row);
    });
}
} // namespace

void show_sign_in(AppHandleState& handle, std::optional<std::string> message)
{
    // Clears the e-mail, rows and checks together, and a `message` of none removes the old notice.
    // The two functions after this one leave e-mail, rows and checks alone.
    update(handle, [&](HandleData& data) {
        set_screen(data.snapshot, Screen::Login);
        data.snapshot.email.reset();
        data.snapshot.notice = std::move(message);
        data.snapshot.fonts.clear();
        data.snapshot.library_loading = false;
        data.service_confirmed = false;
        data.readiness.clear();
    });
}

void show_sign_in_with_error(AppHandleState& handle, std::string message)
{
    update_snapshot(handle, [&](StateSnapshot& s) {
        set_screen(s, Screen::Login);
        s.notice = std::move(message);
    });
}

void show_sign_in_plain(AppHandleState& handle)
{
    update_snapshot(handle, [](StateSnapshot& s) { set_screen(s, Screen::Login); });
}

void enter_library(AppHandleState& handle)
{
    update_snapshot(handle, [](StateSnapshot& s) {
        set_screen(s, Screen::Library);
        s.notice.reset();
        s.library_loading = true;
    });
}

void show_outdated(AppHandleState& handle)
{
    update_snapshot(handle, [](StateSnapshot& s) {
        s.screen = Screen::Outdated;
        s.library_loading = false;
    });
}

void set_email(AppHandleState& handle, std::string email)
{
    update_snapshot(handle, [&](StateSnapshot& s) { s.email = std::move(email); });
}

void clear_email(AppHandleState& handle)
{
    update_snapshot(handle, [](StateSnapshot& s) { s.email.reset(); });
}

void set_rows(AppHandleState& handle, std::vector<FontEntry> rows)
{
    update(handle, [&](HandleData& data) {
        data.snapshot.fonts = std::move(rows);
        data.snapshot.library_loading = false;
        data.snapshot.notice.reset();
        // Gives the new rows their checks from the map, replacing any `ready` they came with. It
        // reads `active`, so the rows must be in place first.
        show_readiness(data);
    });
}

void start_loading(AppHandleState& handle)
{
    update_snapshot(handle, [](StateSnapshot& s) { s.library_loading = true; });
}

void set_notice(AppHandleState& handle, std::string text, EndsLoading ends_loading)
{
    update_snapshot(handle, [&](StateSnapshot& s) {
        s.notice = std::move(text);
        if (ends_loading == EndsLoading::Yes)
            s.library_loading = false;
    });
}

void set_notice_if_none(AppHandleState& handle, std::string text)
{
    // Testing and setting in one step keeps two callers from both finding no notice. Nothing is
    // pushed when the old one stays.
    bool set = handle.with([&](HandleData& data) {
        if (data.snapshot.notice)
            return false;
        data.snapshot.notice = std::move(text);
        return true;
    });
    if (set)
        handle.push_state();
}

void clear_notice(AppHandleState& handle)
{
    update_snapshot(handle, [](StateSnapshot& s) { s.notice.reset(); });
}

void empty_rows(AppHandleState& handle)
{
    update_snapshot(handle, [](StateSnapshot& s) { s.fonts.clear(); });
}

void favourite_mark(AppHandleState& handle, const std::string& font_id, bool on)
{
    update_row(handle, font_id, [&](FontEntry& row) { row.is_favourite = on; });
}

void font_on(AppHandleState& handle, const std::string& font_id, std::int64_t now)
{
    update_snapshot(handle, [&](StateSnapshot& s) {
        auto row = std::ranges::find(s.fonts, font_id, &FontEntry::id);
        if (row != s.fonts.end()) {
            row->active = true;
            row->recent = true;
            row->last_used = now;
        }
        // Outside the row test, so the progress ends even when the font has no row.
        s.busy_font.reset();
    });
}

void font_off(AppHandleState& handle, const std::string& font_id, std::int64_t now)
{
    update(handle, [&](HandleData& data) {
        // The check must leave the map as well as the row; otherwise, once the font is on again,
        // the next show_readiness would bring the old one back.
        data.readiness.erase(font_id);
        auto row = std::ranges::find(data.snapshot.fonts, font_id, &FontEntry::id);
        if (row != data.snapshot.fonts.end()) {
            row->active = false;
            row->recent = true;
            row->last_used = now;
            row->ready.reset();
        }
    });
}

void all_off(AppHandleState& handle)
{
    update(handle, [](HandleData& data) {
        data.readiness.clear();
        // Unlike font_off, this leaves `recent` and `last_used` as they were.
        for (auto& row : data.snapshot.fonts) {
            row.active = false;
            row.ready.reset();
        }
    });
}

void font_ready(AppHandleState& handle, const std::string& font_id, FontReadiness readiness)
{
    update(handle, [&](HandleData& data) {
        // Kept even when the row is missing or off, but shown only on a row that is on, so font_on
        // has to come first for it to show at once.
        data.readiness[font_id] = std::move(readiness);
        show_readiness(data);
    });
}

void fetch_started(AppHandleState& handle, const std::string& font_id, std::uint64_t total)
{
    fetch_progress(handle, font_id, 0, total);
}

void fetch_progress(AppHandleState& handle, const std::string& font_id, std::uint64_t done, std::uint64_t total)
{
    update_snapshot(handle, [&](StateSnapshot& s) {
        s.busy_font = BusyFont{font_id, done, total};
        s.notice.reset();
    });
}

void fetch_count(AppHandleState& handle, const std::string& font_id, std::uint64_t done)
{
    update_snapshot(handle, [&](StateSnapshot& s) {
        // A late count is ignored: with "b" busy, a count for "a" changes nothing, and after
        // fetch_ended a count cannot start the progress again.
        if (s.busy_font && s.busy_font->font_id == font_id)
            s.busy_font->done = done;
    });
}

void fetch_ended(AppHandleState& handle)
{
    update_snapshot(handle, [](StateSnapshot& s) { s.busy_font.reset(); });
}

void restore_result(AppHandleState& handle, const std::set<std::string>& on_ids, std::size_t failed)
{
    update(handle, [&](HandleData& data) {
        // With checks for "a" and "b" and only "a" in `on_ids`, the check of "b" goes. Below,
        // `active` is set before show_readiness, which reads it.
        std::erase_if(data.readiness, [&](const auto& entry) { return !on_ids.contains(entry.first); });
        for (auto& row : data.snapshot.fonts)
            row.active = on_ids.contains(row.id);
        show_readiness(data);
        // With no failures, an earlier notice stays.
        if (failed > 0)
            data.snapshot.notice = "ฟอนต์ " + std::to_string(failed) + " ตัวถูกปิด กดเปิดใช้อีกครั้งเพื่อดึงไฟล์ใหม่";
    });
}

void update_offer(AppHandleState& handle, std::optional<std::string> version, bool dismissed)
{
    update_snapshot(handle, [&](StateSnapshot& s) {
        s.update_version = std::move(version);
        s.update_dismissed = dismissed;
    });
}

void update_dismissed(AppHandleState& handle)
{
    update_snapshot(handle, [](StateSnapshot& s) { s.update_dismissed = true; });
}

void ask_to_close(AppHandleState& handle)
{
    update_snapshot(handle, [](StateSnapshot& s) { s.close_prompt = true; });
}

void close_answered(AppHandleState& handle)
{
    update_snapshot(handle, [](StateSnapshot& s) { s.close_prompt = false; });
}

void confirmed_library(AppHandleState& handle)
{
    update(handle, [](HandleData& data) {
        set_screen(data.snapshot, Screen::Library);
        data.snapshot.notice.reset();
        data.service_confirmed = true;
    });
}

void reconnected(AppHandleState& handle)
{
    // Unlike confirmed_library, this leaves the screen as it is.
    update(handle, [](HandleData& data) {
        data.service_confirmed = true;
        data.snapshot.notice.reset();
    });
}

void offline_library(AppHandleState& handle)
{
    update_snapshot(handle, [](StateSnapshot& s) {
        set_screen(s, Screen::Library);
        s.library_loading = false;
        s.notice = offline_notice;
    });
}

void offline_library_at_start(AppHandleState& handle, std::optional<std::string> email)
{
    update_snapshot(handle, [&](StateSnapshot& s) {
        set_screen(s, Screen::Library);
        s.library_loading = false;
        s.notice = offline_notice;
        // Set in the same step as the notice, so one push can carry both; none clears the e-mail.
        s.email = std::move(email);
    });
}

} // namespace gx::state::updates
