// New versions of files already in the store.

#include "app/app.h"
#include "fonts/download.h"
#include "fonts/store_access.h"
#include "fonts/vault_files.h"

#include <map>

namespace gx::fonts {

namespace fs = std::filesystem;

namespace {

// The database lock is held for the query alone, so it is free again during fetches and moves. A
// key with no version means the row exists without one; an absent key means there is no row.
std::map<std::int64_t, std::optional<std::string>> versions_by_index(App& app, const std::string& font_id)
{
    std::vector<StoredVersion> rows;
    {
        auto db = app.state.db().lock();
        rows = stored_versions(*db, font_id);
    }
    std::map<std::int64_t, std::optional<std::string>> by_index;
    for (auto& row : rows)
        by_index[row.index] = std::move(row.ver);
    return by_index;
}

/// Moves a fetched new copy onto the member file; its size.
std::expected<std::uint64_t, std::error_code> move_into_place(const fs::path& pending, const fs::path& stored)
{
    std::error_code error;
    fs::create_directories(stored.parent_path(), error);
    if (error)
        return std::unexpected(error);
    // The rename replaces an existing stored file, so the old copy stays until the new one takes
    // its place.
    fs::rename(pending, stored, error);
    if (error)
        return std::unexpected(error);
    auto size = fs::file_size(stored, error);
    if (error)
        return std::unexpected(error);
    return size;
}

} // namespace

// Works in three passes: select files, fetch their new copies into the pending folder, then move
// each one and write its row. A failed fetch leaves the stored files as they were; a failed move
// leaves the files before it replaced, with their rows.
std::expected<std::uint64_t, api::ServiceError> update_member_files(App& app, const std::string& font_id,
                                                                    const std::string& user_key,
                                                                    const std::vector<library::FontFile>& files,
                                                                    const std::optional<std::string>& version,
                                                                    const runtime::CancelToken& cancel)
{
    auto current = normalized_version(version);
    auto rows = versions_by_index(app, font_id);
    bool any_out_of_date = false;
    for (const auto& file : files) {
        auto row = rows.find(file.index);
        any_out_of_date = any_out_of_date || (row != rows.end() && is_out_of_date(row->second, current));
    }
    if (!any_out_of_date)
        return 0;

    // Files without a row join an update but do not start one. With file 0 out of date, file 1
    // without a row and file 2 current, files 0 and 1 are selected; without file 0 the function
    // would have returned 0 above.
    std::vector<library::FontFile> selected;
    for (const auto& file : files) {
        auto row = rows.find(file.index);
        if (row == rows.end() || is_out_of_date(row->second, current))
            selected.push_back(file);
    }

    auto paths = store_paths(app);
    std::vector<FetchItem> missing;
    // Pending paths include the version, so copies left by an interrupted run for this same
    // version are used without a new fetch. Dereferencing `current` relies on `is_out_of_date`
    // being false when there is no version.
    for (const auto& file : selected)
        if (!is_plain_file(paths.pending_file(user_key, font_id, *current, file.index)))
            missing.push_back({file.index, file.name});
    // Files that need no replacement count as done: 5 files with 2 selected start at 3.
    std::atomic<std::uint64_t> progress{files.size() - selected.size()};
    if (!missing.empty())
        if (auto fetched = fetch_member_files(app, font_id, user_key, missing, current, FetchMode::Update, progress,
                                              cancel);
            !fetched)
            return std::unexpected(fetched.error());

    for (const auto& file : selected) {
        auto size = move_into_place(paths.pending_file(user_key, font_id, *current, file.index),
                                    paths.stored_file(user_key, font_id, file.index));
        if (!size)
            return std::unexpected(file_failure(size.error()));
        // The row follows the move, since writing it first would mark the old file as current if
        // the move failed.
        record_file_row(app, font_id, file.index, file.name, *size, current);
    }
    // Reached only when every move worked; earlier exits keep the fetched copies for the next run.
    remove_pending(paths, user_key, font_id);
    return selected.size();
}

std::expected<std::uint64_t, api::ServiceError> update_free_files(App& app, const std::string& font_id,
                                                                  const std::vector<library::FontFile>& files,
                                                                  const runtime::CancelToken& cancel)
{
    auto rows = versions_by_index(app, font_id);
    auto paths = store_paths(app);
    std::vector<library::FontFile> selected;
    for (const auto& file : files) {
        auto row = rows.find(file.index);
        // For free files the address serves as the version. Unlike member files, one without a row
        // or without its stored file is skipped here.
        if (row != rows.end() && is_plain_file(paths.free_file(font_id, file.index)) &&
            is_out_of_date(row->second, file.url))
            selected.push_back(file);
    }
    if (selected.empty())
        return 0;

    // Every new copy first: a failure leaves all old files and rows as they were.
    std::vector<std::string> copies;
    for (const auto& file : selected) {
        auto bytes = fetch_free_file(app, *file.url, cancel);
        if (!bytes)
            return std::unexpected(bytes.error());
        copies.push_back(std::move(*bytes));
    }
    // `copies[i]` belongs to `selected[i]`. A failed save stops the loop, with earlier files
    // already replaced and recorded and later ones untouched.
    for (std::size_t i = 0; i < selected.size(); ++i) {
        if (auto saved = save_free_file(app, font_id, selected[i].index, copies[i]); !saved)
            return std::unexpected(saved.error());
        record_file_row(app, font_id, selected[i].index, selected[i].name, copies[i].size(), selected[i].url);
    }
    return selected.size();
}

} // namespace gx::fonts
