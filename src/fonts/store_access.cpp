/*
 * Ties the font store to the running App: where its files lie, whether one is whole, and whose
 * member folder applies. Database lookups take the database lock just for the reading.
 */
#include "fonts/store_access.h"

#include "app/app.h"
#include "db/kv.h"
#include "fonts/vault_files.h"

namespace gx::fonts {

StorePaths store_paths(const App& app)
{
    return StorePaths(app.data_folder);
}

bool is_intact(App& app, FontSource source, std::string_view font_id, std::int64_t index, std::string_view user_key)
{
    auto paths = store_paths(app);
    if (source == FontSource::Free)
        return is_plain_file(paths.free_file(font_id, index));
    std::optional<std::int64_t> len;
    {
        // The lock ends with this block, before the file system is touched.
        auto db = app.state.db().lock();
        len = stored_len(*db, font_id, index);
    }
    if (!len)
        return false;
    auto file = paths.stored_file(user_key, font_id, index);
    if (!is_plain_file(file))
        return false;
    std::error_code error;
    auto size = std::filesystem::file_size(file, error);
    return !error && size == static_cast<std::uintmax_t>(*len);
}

std::optional<std::string> session_user_id(App& app)
{
    return app.state.auth().with([](const std::optional<auth::Session>& session) -> std::optional<std::string> {
        if (!session)
            return std::nullopt;
        return session->user_id;
    });
}

std::optional<std::string> known_user_id(App& app)
{
    if (auto id = session_user_id(app))
        return id;
    // Asked only when there is no session, so a signed-in member wins over the remembered one.
    auto db = app.state.db().lock();
    return db::kv_get(*db, db::keys::user_id);
}

} // namespace gx::fonts
