/*
 * Registers working copies of a font's stored files with the system and takes them off again.
 * register_font checks the stored files, clears the font's former copies, makes new ones in the
 * staged folder and registers them under one batch of app.system_fonts. unregister_font goes the
 * other way, and unregister_all does so for whole working folders. Files to take off are found by
 * listing the folder, so they must be unregistered before they are deleted.
 */
#include "fonts/registration.h"

#include "app/app.h"
#include "fonts/store_access.h"
#include "fonts/vault_files.h"

#include <algorithm>

namespace gx::fonts {

namespace fs = std::filesystem;

namespace {

constexpr const char* incomplete_text = "ไฟล์ของฟอนต์ตัวนี้ในเครื่องไม่ครบ";

/// The regular files directly in `folder`, links and sub-folders left out; none when it cannot be listed.
std::vector<fs::path> plain_files_in(const fs::path& folder)
{
    std::vector<fs::path> files;
    std::error_code error;
    fs::directory_iterator entries(folder, error);
    for (; !error && entries != fs::directory_iterator(); entries.increment(error))
        if (is_plain_file(entries->path()))
            files.push_back(entries->path());
    if (error)
        return {};
    std::ranges::sort(files);
    return files;
}

/// Takes off and deletes what an earlier run left in one working folder.
void clear_working_folder(App& app, const fs::path& root)
{
    std::error_code error;
    fs::directory_iterator entries(root, error);
    if (error)
        return;
    // Gathered first, because it is unspecified whether a directory iterator still sees entries
    // deleted while it runs.
    std::vector<fs::path> font_folders;
    for (; !error && entries != fs::directory_iterator(); entries.increment(error)) {
        std::error_code status_error;
        auto status = entries->symlink_status(status_error);
        if (!status_error && fs::is_directory(status))
            font_folders.push_back(entries->path());
    }
    for (const auto& folder : font_folders) {
        (void)app.system_fonts.unregister_paths(plain_files_in(folder));
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
    std::error_code ignored;
    fs::remove_all(root, ignored);
}

std::expected<std::string, api::ServiceError> store_folder_key(App& app, FontSource source)
{
    // Free files lie in a shared folder whose path has no user key, so no known user is needed for
    // them.
    if (source == FontSource::Free)
        return std::string();
    auto user_id = known_user_id(app);
    if (!user_id)
        return std::unexpected(api::ServiceError::unauthorized());
    return user_folder_key(*user_id);
}

} // namespace

std::expected<void, api::ServiceError> register_font(App& app, const std::string& font_id, FontSource source)
{
    // This condition is always true, so NoLongerWanted cannot come back and only success or an
    // error is left to pass on.
    auto registered = register_font(app, font_id, source, [](const SystemFonts::Batch&) { return true; });
    if (!registered)
        return std::unexpected(registered.error());
    return {};
}

std::expected<Registered, api::ServiceError> register_font(App& app, const std::string& font_id, FontSource source,
                                                           const StillWanted& still_wanted)
{
    std::expected<std::vector<StoredFile>, db::DbError> rows;
    {
        auto db = app.state.db().lock();
        rows = stored_files(*db, font_id);
    }
    if (!rows || rows->empty())
        return std::unexpected(api::ServiceError::server_error(incomplete_text));
    auto user_key = store_folder_key(app, source);
    if (!user_key)
        return std::unexpected(user_key.error());
    // Every file is checked before the present registration is touched, so an incomplete set
    // leaves it in place.
    for (const auto& row : *rows)
        if (!is_intact(app, source, font_id, row.index, *user_key))
            return std::unexpected(api::ServiceError::server_error(incomplete_text));

    (void)unregister_font(app, font_id);

    auto paths = store_paths(app);
    std::vector<fs::path> copies;
    for (const auto& row : *rows) {
        auto stored = source == FontSource::Free ? paths.free_file(font_id, row.index)
                                                 : paths.stored_file(*user_key, font_id, row.index);
        // Copied by the system, into a ".part" file renamed at the end: the copy appears
        // under its name only complete.
        auto copy = paths.staged_file(font_id, row.index);
        if (auto written = copy_atomic(stored, copy); !written)
            return std::unexpected(file_failure(written.error()));
        copies.push_back(std::move(copy));
    }
    // Taken only after the copying, so the registration lock is not held during it. Asking
    // still_wanted and registering under the same batch lets nothing that needs this lock come
    // between the answer and the registration.
    auto batch = app.system_fonts.batch();
    if (!still_wanted(batch)) {
        (void)unregister_font(app, font_id, batch);
        return Registered::NoLongerWanted;
    }
    if (auto registered = batch.register_paths(copies); !registered)
        return std::unexpected(api::ServiceError::server_error(registered.error()));
    return Registered::Yes;
}

std::expected<void, api::ServiceError> unregister_font(App& app, const std::string& font_id)
{
    auto batch = app.system_fonts.batch();
    return unregister_font(app, font_id, batch);
}

std::expected<void, api::ServiceError> unregister_font(App& app, const std::string& font_id,
                                                       SystemFonts::Batch& batch)
{
    auto folder = store_paths(app).staged_folder(font_id);
    std::error_code error;
    auto status = fs::symlink_status(folder, error);
    // Nothing staged means nothing to take off, so a font that was never registered gives success.
    if (error || !fs::exists(status))
        return {};
    // On failure the folder stays, so a later call can list the same files and try again.
    if (auto removed = batch.unregister_paths(plain_files_in(folder)); !removed)
        return std::unexpected(api::ServiceError::server_error(removed.error()));
    fs::remove_all(folder, error);
    if (error)
        return std::unexpected(file_failure(error));
    return {};
}

bool is_registered(App& app, const std::string& font_id)
{
    return !app.system_fonts.registered_inside(store_paths(app).staged_folder(font_id)).empty();
}

void unregister_all(App& app)
{
    // An empty data folder would turn the working folders into relative paths such as ".staged",
    // and the deletion would then strike the process's current directory.
    if (app.data_folder.empty())
        return;
    auto paths = store_paths(app);
    const fs::path roots[] = {paths.staged_root(), paths.old_staged_root()};
    for (const auto& root : roots)
        clear_working_folder(app, root);
    // The first pass finds files by listing folders; this one asks which paths are still
    // registered, so it also reaches those whose files are gone from disk.
    for (const auto& root : roots)
        (void)app.system_fonts.unregister_paths(app.system_fonts.registered_inside(root));
}

} // namespace gx::fonts
