#include "fonts/activation.h"

#include "app/app.h"
#include "fonts/active_fonts.h"
#include "fonts/download.h"
#include "fonts/moment.h"
#include "fonts/readiness.h"
#include "fonts/registration.h"
#include "fonts/store_access.h"
#include "queue/usage_sessions.h"
#include "session/freshness.h"
#include "state/snapshot_updates.h"

#include <algorithm>
#include <atomic>
#include <set>

namespace gx::fonts {

namespace {

/// What a switch-on needs of the font, copied out of the library under its lock.
struct FontData {
    library::FontSource source = library::FontSource::Sub;
    bool billable = true;
    std::optional<std::string> version;
    std::vector<library::FontFile> files;
};

std::optional<FontData> font_data(App& app, const std::string& font_id)
{
    return app.state.library().with([&](const library::Library& library) -> std::optional<FontData> {
        for (const auto& font : library.fonts)
            if (font.id == font_id)
                return FontData{font.source, font.billable, normalized_version(font.ver), font.files};
        return std::nullopt;
    });
}

/// Holds the font-operation slot for one switch-on and, once a progress was shown,
/// clears it on every exit before the slot is released. It belongs to the moment it
/// started in and to the font not being switched off meanwhile.
class SwitchOn {
public:
    SwitchOn(App& app, const std::string& font_id) : app_(app), font_id_(font_id)
    {
        moment_ = capture_moment(app);
        auto batch = app.system_fonts.batch();
        switch_offs_ = batch.switch_offs(font_id);
    }
    SwitchOn(const SwitchOn&) = delete;
    SwitchOn& operator=(const SwitchOn&) = delete;
    ~SwitchOn()
    {
        if (progress_shown_)
            state::updates::fetch_ended(app_.state.handle());
        app_.state.activate().release();
    }

    void progress(std::uint64_t done, std::uint64_t total)
    {
        progress_shown_ = true;
        state::updates::fetch_progress(app_.state.handle(), font_id_, done, total);
    }
    void count(std::uint64_t done) { state::updates::fetch_count(app_.state.handle(), font_id_, done); }

    [[nodiscard]] bool still_wanted(const SystemFonts::Batch& batch) const
    {
        return moment_.holds(batch) && batch.switch_offs(font_id_) == switch_offs_;
    }

    /// Registers the font; a failed registration takes away what it registered.
    std::expected<Registered, api::ServiceError> register_font(library::FontSource source)
    {
        auto registered = fonts::register_font(app_, font_id_, source,
                                               [this](const SystemFonts::Batch& batch) { return still_wanted(batch); });
        if (!registered)
            (void)unregister_font(app_, font_id_);
        return registered;
    }

    /// Records the font as on for the member it belongs to and shows it, the progress
    /// ending with it; when its moment passed since it was registered, takes it off again.
    SwitchedOn finish(library::FontSource source, bool billable)
    {
        auto batch = app_.system_fonts.batch();
        if (!still_wanted(batch)) {
            (void)unregister_font(app_, font_id_, batch);
            return SwitchedOn::MomentPassed;
        }
        {
            auto db = app_.state.db().lock();
            (void)record_font_on(*db, font_id_, source, billable, app_.clock.now_unix());
        }
        queue::report_session_start_for(app_, moment_.member, {font_id_});
        state::updates::font_on(app_.state.handle(), font_id_, app_.clock.now_unix());
        progress_shown_ = false;
        return SwitchedOn::On;
    }

private:
    App& app_;
    const std::string& font_id_;
    bool progress_shown_ = false;
    Moment moment_;
    std::uint64_t switch_offs_ = 0;
};

/// Registers and records the font, or ends quietly when its moment passed.
std::expected<SwitchedOn, api::ServiceError> register_and_finish(SwitchOn& switch_on, library::FontSource source,
                                                                 bool billable)
{
    auto registered = switch_on.register_font(source);
    if (!registered)
        return std::unexpected(registered.error());
    if (*registered == Registered::NoLongerWanted)
        return SwitchedOn::MomentPassed;
    return switch_on.finish(source, billable);
}

std::expected<SwitchedOn, api::ServiceError> free_steps(App& app, SwitchOn& switch_on, const std::string& font_id,
                                                        const FontData& font, const runtime::CancelToken& cancel)
{
    const std::uint64_t total = font.files.size();
    std::uint64_t present = 0;
    std::vector<const library::FontFile*> missing;
    for (const auto& file : font.files) {
        if (is_intact(app, library::FontSource::Free, font_id, file.index, {}))
            ++present;
        else
            missing.push_back(&file);
    }
    switch_on.progress(present, total);
    for (const auto* file : missing) {
        if (!file->url)
            return std::unexpected(api::ServiceError::server_error("ฟอนต์ฟรีตัวนี้ไม่มีไฟล์ให้ดาวน์โหลด"));
        auto bytes = fetch_free_file(app, *file->url, cancel);
        if (!bytes)
            return std::unexpected(bytes.error());
        if (auto saved = save_free_file(app, font_id, file->index, *bytes); !saved)
            return std::unexpected(saved.error());
        record_file_row(app, font_id, file->index, file->name, bytes->size(), file->url);
        switch_on.progress(++present, total);
    }
    (void)update_free_files(app, font_id, font.files, cancel);
    return register_and_finish(switch_on, library::FontSource::Free, font.billable);
}

std::expected<SwitchedOn, api::ServiceError> member_steps(App& app, SwitchOn& switch_on, const std::string& font_id,
                                                          const FontData& font, const runtime::CancelToken& cancel)
{
    // Started offline with the saved sign-in kept: the session comes back from it, or
    // the switch-on says why it cannot (offline), instead of calling the sign-in dead.
    if (!session_user_id(app))
        if (auto restored = session::ensure_fresh_session(app, cancel); !restored)
            return std::unexpected(restored.error());
    auto user_id = session_user_id(app);
    if (!user_id)
        return std::unexpected(api::ServiceError::unauthorized());
    const auto user_key = user_folder_key(*user_id);
    const std::uint64_t total = font.files.size();
    switch_on.progress(0, total);
    if (auto fresh = session::ensure_fresh_session(app, cancel); !fresh)
        return std::unexpected(fresh.error());

    std::vector<FetchItem> missing;
    for (const auto& file : font.files)
        if (!is_intact(app, library::FontSource::Sub, font_id, file.index, user_key))
            missing.push_back({file.index, file.name});
    std::atomic<std::uint64_t> progress{total - missing.size()};
    switch_on.count(progress.load());
    if (!missing.empty())
        if (auto fetched = fetch_member_files(app, font_id, user_key, missing, font.version, FetchMode::Store,
                                              progress, cancel);
            !fetched)
            return std::unexpected(fetched.error());
    if (font.version)
        (void)update_member_files(app, font_id, user_key, font.files, font.version, cancel);
    return register_and_finish(switch_on, library::FontSource::Sub, font.billable);
}

std::expected<SwitchedOn, api::ServiceError> take_slot_and_switch_on(App& app, const std::string& font_id,
                                                                     const runtime::CancelToken& cancel)
{
    if (!app.state.activate().try_take(font_id))
        return std::unexpected(api::ServiceError::busy());
    SwitchOn slot(app, font_id);
    auto font = font_data(app, font_id);
    if (!font)
        return std::unexpected(api::ServiceError::server_error("ไม่พบฟอนต์ตัวนี้ในรายการ"));
    if (font->files.empty())
        return std::unexpected(api::ServiceError::server_error("ฟอนต์ตัวนี้ยังไม่มีไฟล์ให้ใช้งาน"));
    auto done = font->source == library::FontSource::Free ? free_steps(app, slot, font_id, *font, cancel)
                                                          : member_steps(app, slot, font_id, *font, cancel);
    // A failure after the moment passed (the session gone, the transfer cut) is no one's to see.
    if (!done && !slot.still_wanted(app.system_fonts.batch()))
        return SwitchedOn::MomentPassed;
    return done;
}

} // namespace

std::expected<SwitchedOn, api::ServiceError> switch_on(App& app, const std::string& font_id,
                                                       const runtime::CancelToken& cancel)
{
    auto done = take_slot_and_switch_on(app, font_id, cancel);
    // Asked once the slot is free: the next switch-on need not wait for the answer.
    if (done && *done == SwitchedOn::On)
        check_readiness(app, font_id);
    return done;
}

std::expected<void, api::ServiceError> switch_off(App& app, const std::string& font_id)
{
    // One batch: a restore or a switch-on of this font sees it wholly before or after.
    auto batch = app.system_fonts.batch();
    if (auto off = switch_off(app, font_id, batch); !off)
        return off;
    state::updates::font_off(app.state.handle(), font_id, app.clock.now_unix());
    return {};
}

std::expected<void, api::ServiceError> switch_off(App& app, const std::string& font_id, SystemFonts::Batch& batch)
{
    batch.count_switch_off(font_id);
    // The end of use is recorded first, also when the font cannot be let go.
    queue::report_session_end(app, {font_id}, "deactivate");
    if (auto removed = unregister_font(app, font_id, batch); !removed)
        return removed;
    auto db = app.state.db().lock();
    (void)record_font_off(*db, font_id, app.clock.now_unix());
    return {};
}

namespace {

/// One restore at a time: a second one asked meanwhile has nothing left to do.
class RestoreTurn {
public:
    explicit RestoreTurn(App& app) : flag_(app.state.process().restoring) { taken_ = !flag_.exchange(true); }
    RestoreTurn(const RestoreTurn&) = delete;
    RestoreTurn& operator=(const RestoreTurn&) = delete;
    ~RestoreTurn()
    {
        if (taken_)
            flag_ = false;
    }
    [[nodiscard]] bool taken() const { return taken_; }

private:
    std::atomic<bool>& flag_;
    bool taken_ = false;
};

/// Marks the font the restore is registering: no switch-on of it runs meanwhile, and
/// one already under way is left to finish the font itself.
class RestoringFont {
public:
    RestoringFont(App& app, const std::string& font_id) : lock_(app.state.activate())
    {
        marked_ = lock_.try_mark_restoring(font_id);
    }
    RestoringFont(const RestoringFont&) = delete;
    RestoringFont& operator=(const RestoringFont&) = delete;
    ~RestoringFont()
    {
        if (marked_)
            lock_.end_restoring();
    }
    [[nodiscard]] bool marked() const { return marked_; }

private:
    state::ActivateLock& lock_;
    bool marked_ = false;
};

/// On the desktop and recorded on, by a switch-on since the rows were read or an
/// earlier restore: taking it off to put it back would make it vanish from other
/// programs for a moment and start its use a second time. A switch-off meanwhile is
/// seen by the registration's own check.
bool already_on(App& app, const std::string& font_id)
{
    if (!is_registered(app, font_id))
        return false;
    auto db = app.state.db().lock();
    auto row = row_on(*db, font_id);
    return row && !row->held_back;
}

bool wanted_by_restore(App& app, const std::string& font_id, IncludeHeldBack include_held_back)
{
    auto db = app.state.db().lock();
    auto row = row_on(*db, font_id);
    return row && (!row->held_back || include_held_back == IncludeHeldBack::Yes);
}

} // namespace

void restore_active_fonts(App& app, IncludeHeldBack include_held_back, const runtime::CancelToken&)
{
    // Behind the update screen nothing comes back; the next start decides afresh.
    if (app.state.process().outdated)
        return;
    RestoreTurn turn(app);
    if (!turn.taken())
        return;
    const Moment moment = capture_moment(app);
    std::vector<RowOn> rows;
    {
        auto db = app.state.db().lock();
        rows = rows_on(*db);
    }
    std::erase_if(rows, [&](const RowOn& row) { return row.held_back && include_held_back == IncludeHeldBack::No; });
    if (rows.empty())
        return;

    std::vector<std::string> restored;
    std::size_t closed = 0;
    for (const auto& row : rows) {
        RestoringFont restoring(app, row.font_id);
        if (!restoring.marked() || already_on(app, row.font_id))
            continue;
        // Each font is looked at again right before it is registered: a switch-off since
        // the rows were read wins.
        auto registered = register_font(app, row.font_id, row.source, [&](const SystemFonts::Batch& batch) {
            return moment.holds(batch) && wanted_by_restore(app, row.font_id, include_held_back);
        });
        auto batch = app.system_fonts.batch();
        // A quit's refusal, a sign-out or another member: what is recorded stays as it is.
        if (!moment.holds(batch))
            return;
        if (registered && *registered == Registered::NoLongerWanted)
            continue;
        if (registered) {
            auto db = app.state.db().lock();
            (void)set_held_back(*db, row.font_id, false);
            restored.push_back(row.font_id);
            continue;
        }
        (void)unregister_font(app, row.font_id, batch);
        auto db = app.state.db().lock();
        (void)record_font_off(*db, row.font_id, app.clock.now_unix());
        ++closed;
    }
    {
        // The outcome is recorded under the registration lock, as one step.
        auto batch = app.system_fonts.batch();
        if (!moment.holds(batch))
            return;
        std::vector<std::string> on;
        {
            auto db = app.state.db().lock();
            on = active_font_ids(*db);
        }
        // Only what is still on starts its use: a font switched off meanwhile ended it already.
        std::erase_if(restored, [&](const std::string& id) { return std::ranges::find(on, id) == on.end(); });
        queue::report_session_start_for(app, moment.member, restored);
        state::updates::restore_result(app.state.handle(), std::set<std::string>(on.begin(), on.end()), closed);
    }
    // Asked once the registration lock is let go: a switch-off need not wait for the answers.
    for (const auto& font_id : restored)
        check_readiness(app, font_id);
}

void hold_back_all(App& app)
{
    std::vector<RowOn> rows;
    {
        auto db = app.state.db().lock();
        rows = rows_on(*db);
    }
    for (const auto& row : rows) {
        auto db = app.state.db().lock();
        (void)set_held_back(*db, row.font_id, true);
    }
    state::updates::all_off(app.state.handle());
}

} // namespace gx::fonts
