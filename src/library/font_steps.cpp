/*
 * Brings stored and registered fonts into line with a library list. Each step reads its rows from
 * the database under a short lock, looks every row up in the library, and then acts on files,
 * registrations or rows one font at a time. Steps that change what is on the desktop also carry a
 * moment and stop once it no longer holds. Replacing changed files runs as a background task,
 * while the other steps finish before they return.
 */
#include "library/font_steps.h"

#include "app/app.h"
#include "commands/app_error.h"
#include "fonts/active_fonts.h"
#include "fonts/activation.h"
#include "fonts/download.h"
#include "fonts/moment.h"
#include "fonts/registration.h"
#include "fonts/store_access.h"
#include "fonts/vault_files.h"
#include "state/snapshot_updates.h"

#include <cstdio>
#include <set>

namespace gx::library {

namespace {

// The pointer leads into the library passed in and is valid only as long as that library is
// unchanged.
const Font* find_font(const Library& library, std::string_view font_id)
{
    for (const auto& font : library.fonts)
        if (font.id == font_id)
            return &font;
    return nullptr;
}

bool has_index(const Font& font, std::int64_t index)
{
    return std::ranges::any_of(font.files, [&](const FontFile& file) { return file.index == index; });
}

std::vector<fonts::RowOn> fonts_on(App& app)
{
    std::vector<fonts::RowOn> rows;
    {
        // The lock ends with this block, so callers walk a copy of the rows and can take the lock
        // again for each font.
        auto db = app.state.db().lock();
        rows = fonts::rows_on(*db);
    }
    std::erase_if(rows, [](const fonts::RowOn& row) { return row.held_back; });
    return rows;
}

/// The version a stored file of this font records: the font's for member fonts, the
/// file's address for free ones.
std::optional<std::string> current_version(const Font& font, std::int64_t index)
{
    if (font.source == FontSource::Sub)
        return fonts::normalized_version(font.ver);
    for (const auto& file : font.files)
        if (file.index == index)
            return fonts::normalized_version(file.url);
    // A free font whose list has no such index has no version to record.
    return std::nullopt;
}

/// Whether the font's free copy, as registered, is still whole in the store.
bool free_copy_complete(App& app, const std::string& font_id)
{
    std::expected<std::vector<fonts::StoredFile>, db::DbError> rows;
    {
        auto db = app.state.db().lock();
        rows = fonts::stored_files(*db, font_id);
    }
    // Without this test a font with no rows would count as complete, since all_of is true for an
    // empty list.
    if (!rows || rows->empty())
        return false;
    return std::ranges::all_of(*rows, [&](const fonts::StoredFile& row) {
        return fonts::is_intact(app, FontSource::Free, font_id, row.index, {});
    });
}

/// Takes the font off and shows it off with the notice of fonts that were closed.
void turn_off_and_show(App& app, const std::string& font_id)
{
    (void)fonts::unregister_font(app, font_id);
    std::vector<std::string> on;
    {
        auto db = app.state.db().lock();
        (void)fonts::record_font_off(*db, font_id, app.clock.now_unix());
        // Read under the same lock as the change above, so the set shown already lacks this font.
        on = fonts::active_font_ids(*db);
    }
    state::updates::restore_result(app.state.handle(), std::set<std::string>(on.begin(), on.end()), 1);
}

/// Registers the whole free copy again after a failed attempt took it off with its own.
bool put_free_copy_back(App& app, const std::string& font_id, const fonts::Moment& moment)
{
    // Checked first so that a copy with missing or damaged files is not registered; the caller
    // then turns the font off instead.
    if (!free_copy_complete(app, font_id))
        return false;
    auto registered =
        fonts::register_font(app, font_id, FontSource::Free, [&](const fonts::SystemFonts::Batch& batch) {
            return moment.holds(batch);
        });
    return registered.has_value();
}

enum class UpdateOutcome { Updated, Unchanged, Skipped, Offline, Failed };

UpdateOutcome update_one(App& app, const Font& font, const runtime::CancelToken& cancel)
{
    // A font whose turn cannot be taken is passed over in this run rather than waited for. Once
    // taken, the slot is held during the replacement and released before the result is looked at.
    if (!app.state.activate().try_take(font.id))
        return UpdateOutcome::Skipped;
    std::expected<std::uint64_t, api::ServiceError> replaced;
    if (font.source == FontSource::Free) {
        // Member files are kept under a folder key made from the user id, so that branch needs a
        // session; without one the update ends as unauthorized and is logged as failed.
        replaced = fonts::update_free_files(app, font.id, font.files, cancel);
    } else if (auto user_id = fonts::session_user_id(app)) {
        replaced = fonts::update_member_files(app, font.id, fonts::user_folder_key(*user_id), font.files, font.ver,
                                              cancel);
    } else {
        replaced = std::unexpected(api::ServiceError::unauthorized());
    }
    app.state.activate().release();
    // Zero replaced is a success that changed nothing, which keeps the font out of the notice's
    // count.
    if (replaced)
        return *replaced > 0 ? UpdateOutcome::Updated : UpdateOutcome::Unchanged;
    if (replaced.error().kind == api::ServiceError::Kind::Offline)
        return UpdateOutcome::Offline;
    std::fprintf(stderr, "update: %s ล้ม (%s)\n", font.id.c_str(), commands::to_app_error(replaced.error()).code.c_str());
    return UpdateOutcome::Failed;
}

void update_changed_fonts(App& app, const Library& library, const runtime::CancelToken& cancel)
{
    std::uint64_t updated = 0;
    for (const auto& row : fonts_on(app)) {
        const Font* font = find_font(library, row.font_id);
        // update_one chooses the kind of update by the library's source, so a row that is on from
        // the other source is left out.
        if (!font || font->source != row.source)
            continue;
        auto outcome = update_one(app, *font, cancel);
        // Offline ends the run, as the remaining fonts need the service too; a skipped or failed
        // font does not hold up the next.
        if (outcome == UpdateOutcome::Offline)
            break;
        if (outcome == UpdateOutcome::Updated)
            ++updated;
    }
    if (updated > 0)
        state::updates::set_notice_if_none(app.state.handle(), "อัปเดตฟอนต์ " + std::to_string(updated) +
                                                                   " ตัวแล้ว มีผลเมื่อเปิดแอปครั้งถัดไป");
}

} // namespace

void prune_vanished_files(App& app, const Library& library)
{
    std::vector<fonts::StoredKey> rows;
    {
        auto db = app.state.db().lock();
        rows = fonts::all_stored_files(*db);
    }
    auto paths = fonts::store_paths(app);
    auto user_id = fonts::known_user_id(app);
    for (const auto& row : rows) {
        const Font* font = find_font(library, row.font_id);
        // An empty file list removes nothing. With files 0, 1 and 2 stored and a list of 0 and 1,
        // only 2 goes.
        if (!font || font->files.empty() || has_index(*font, row.index))
            continue;
        // Both the member and the free copy of the index are removed, whichever source the font
        // has now; without a known user only the free one can be located.
        if (user_id)
            fonts::remove_stored_file(paths, fonts::user_folder_key(*user_id), row.font_id, row.index);
        fonts::remove_free_file(paths, row.font_id, row.index);
        // The row goes last, so an interruption after the files are removed leaves a row that a
        // later pass still finds.
        auto db = app.state.db().lock();
        (void)fonts::forget_stored_file(*db, row.font_id, row.index);
    }
}

void switch_changed_sources(App& app, const Library& library, const fonts::Moment& moment,
                            const runtime::CancelToken& cancel)
{
    for (const auto& row : fonts_on(app)) {
        const Font* font = find_font(library, row.font_id);
        // Only the change from free to member is handled, and only when the library lists files
        // for the font.
        if (row.source != FontSource::Free || !font || font->source != FontSource::Sub || font->files.empty())
            continue;
        // Asked again for every font, because the moment may pass while an earlier one is being
        // switched.
        if (!fonts::still_holds(app, moment))
            return;
        auto switched = fonts::switch_on(app, row.font_id, cancel);
        // The free folder is deleted only once the member copy is on, since until then it is what
        // put_free_copy_back falls back to. A failed deletion does not undo the switch.
        if (switched && *switched == fonts::SwitchedOn::On) {
            std::error_code ignored;
            std::filesystem::remove_all(fonts::store_paths(app).free_folder(row.font_id), ignored);
            continue;
        }
        // Any other successful result, and Busy, leave the font as it is; the remaining errors go
        // on to the fallback.
        if (switched || switched.error().kind == api::ServiceError::Kind::Busy)
            continue;
        // Either on the desktop as its free copy, or off with the notice.
        if (!put_free_copy_back(app, row.font_id, moment) && fonts::still_holds(app, moment))
            turn_off_and_show(app, row.font_id);
    }
}

void switch_off_dropped_fonts(App& app, const Library& library, const fonts::Moment& moment)
{
    std::vector<fonts::RowOn> rows;
    {
        auto db = app.state.db().lock();
        rows = fonts::rows_on(*db);
    }
    std::size_t closed = 0;
    // Held-back rows are included here, unlike in fonts_on, so a dropped font is switched off even
    // while held back.
    for (const auto& row : rows) {
        if (find_font(library, row.font_id))
            continue;
        // The moment is checked under the same batch that switch_off uses, so the check still
        // applies when the font is closed. Each font gets its own batch.
        auto batch = app.system_fonts.batch();
        if (!moment.holds(batch))
            return;
        if (fonts::switch_off(app, row.font_id, batch))
            ++closed;
    }
    if (closed > 0)
        state::updates::set_notice(app.state.handle(), "ปิดฟอนต์ที่ไม่อยู่ในคลังแล้ว " + std::to_string(closed) + " ตัว");
}

void complete_missing_versions(App& app, const Library& library)
{
    std::vector<fonts::StoredKey> rows;
    {
        auto db = app.state.db().lock();
        rows = fonts::files_without_version(*db);
    }
    for (const auto& row : rows) {
        const Font* font = find_font(library, row.font_id);
        if (!font)
            continue;
        auto version = current_version(*font, row.index);
        if (!version)
            continue;
        // Locked for one row at a time, which leaves the database free for others between rows.
        auto db = app.state.db().lock();
        (void)fonts::set_file_ver(*db, row.font_id, row.index, version);
    }
}

void start_update_of_changed_fonts(App& app, const Library& library)
{
    // The library is captured by copy because the task runs on after this call returns; app is
    // captured by reference and must outlive the task.
    app.tasks.spawn("update of changed fonts", [&app, library](const runtime::CancelToken& cancel) {
        update_changed_fonts(app, library, cancel);
    });
}

} // namespace gx::library
