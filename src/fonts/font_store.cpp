/*
 * Lays out the paths of the local font store and does the file work on them. StorePaths only
 * composes paths, write_atomic and copy_atomic fill them through a ".part" sibling, and the remove
 * functions delete through the same path methods, so a change of layout reaches both. Reads and
 * writes return failures as std::error_code, which file_failure can turn into a service error,
 * while the remove functions drop theirs.
 */
#include "fonts/font_store.h"

#include <cerrno>
#include <fstream>

namespace gx::fonts {

namespace fs = std::filesystem;

namespace {

std::string index_name(std::int64_t index, std::string_view suffix)
{
    return std::to_string(index) + std::string(suffix);
}

} // namespace

std::optional<std::string> normalized_version(const std::optional<std::string>& version)
{
    if (!version || version->empty() || *version == "0")
        return std::nullopt;
    return version;
}

bool is_out_of_date(const std::optional<std::string>& recorded, const std::optional<std::string>& current)
{
    // Versions are compared for equality, not order: recorded "5" against current "4" counts as
    // out of date, while a current "0" normalizes to none and gives false.
    auto now = normalized_version(current);
    if (!recorded || !now)
        return false;
    return *recorded != *now;
}

fs::path StorePaths::stored_file(std::string_view user_key, std::string_view font_id, std::int64_t index) const
{
    // Key "u1", font "f7" and index 2 give store/u1/f7/2.bin when sanitizing leaves the id
    // unchanged. The user key is used as given, so it must already be a single folder name.
    return data_ / "store" / std::string(user_key) / sanitize_file_name(font_id) / index_name(index, ".bin");
}

fs::path StorePaths::free_folder(std::string_view font_id) const
{
    return data_ / "free" / sanitize_file_name(font_id);
}

fs::path StorePaths::free_file(std::string_view font_id, std::int64_t index) const
{
    return free_folder(font_id) / index_name(index, ".bin");
}

fs::path StorePaths::pending_folder(std::string_view user_key, std::string_view font_id) const
{
    // Lies inside the font's stored folder, so a new version waits beside the files in use, and
    // removing this one folder drops every waiting version.
    return data_ / "store" / std::string(user_key) / sanitize_file_name(font_id) / ".pending";
}

fs::path StorePaths::pending_file(std::string_view user_key, std::string_view font_id, std::string_view version,
                                  std::int64_t index) const
{
    return pending_folder(user_key, font_id) / sanitize_file_name(version) / index_name(index, ".bin");
}

fs::path StorePaths::staged_folder(std::string_view font_id) const
{
    return staged_root() / sanitize_file_name(font_id);
}

fs::path StorePaths::staged_file(std::string_view font_id, std::int64_t index) const
{
    return staged_folder(font_id) / (sanitize_file_name(font_id) + "-" + index_name(index, ".gxw"));
}

std::expected<void, std::error_code> write_atomic(const fs::path& path, std::string_view bytes)
{
    std::error_code error;
    if (path.has_parent_path()) {
        fs::create_directories(path.parent_path(), error);
        if (error)
            return std::unexpected(error);
    }
    auto part = path;
    part += ".part";
    auto fail = [&](std::error_code failure) -> std::expected<void, std::error_code> {
        std::error_code ignored;
        fs::remove(part, ignored);
        return std::unexpected(failure);
    };
    {
        // Streams carry no error code of their own, so errno is cleared first; otherwise a value
        // left by another call could be reported. EIO stands in when nothing was set.
        errno = 0;
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        if (!out)
            return fail(std::error_code(errno ? errno : EIO, std::generic_category()));
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Flushing makes a failed write, such as on a full disk, show in the check below, before
        // the rename could put a short file in place.
        out.flush();
        if (!out)
            return fail(std::error_code(errno ? errno : EIO, std::generic_category()));
    }
    // The part file is in the same folder, so the rename stays within one file system and replaces
    // an existing file in one step.
    fs::rename(part, path, error);
    if (error)
        return fail(error);
    return {};
}

std::expected<void, std::error_code> copy_atomic(const fs::path& from, const fs::path& to)
{
    std::error_code error;
    if (to.has_parent_path()) {
        fs::create_directories(to.parent_path(), error);
        if (error)
            return std::unexpected(error);
    }
    auto part = to;
    part += ".part";
    fs::copy_file(from, part, fs::copy_options::overwrite_existing, error);
    if (!error)
        fs::rename(part, to, error);
    // Reached by a failed copy and a failed rename alike; the separate error_code keeps the
    // clean-up from overwriting the cause that is returned.
    if (error) {
        std::error_code ignored;
        fs::remove(part, ignored);
        return std::unexpected(error);
    }
    return {};
}

std::expected<std::string, std::error_code> read_whole_file(const fs::path& path)
{
    errno = 0;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::unexpected(std::error_code(errno ? errno : ENOENT, std::generic_category()));
    std::error_code error;
    auto size = fs::file_size(path, error);
    if (error)
        return std::unexpected(error);
    std::string bytes(size, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(size));
    // A file that shrank after its size was taken gives fewer bytes, which is an error and not a
    // shortened result.
    if (static_cast<std::uintmax_t>(in.gcount()) != size)
        return std::unexpected(std::error_code(errno ? errno : EIO, std::generic_category()));
    return bytes;
}

api::ServiceError file_failure(const std::error_code& error)
{
    return api::ServiceError::server_error("เขียนไฟล์ในเครื่องไม่สำเร็จ: " + error.message());
}

bool is_plain_file(const fs::path& path)
{
    std::error_code error;
    auto status = fs::symlink_status(path, error);
    return !error && fs::is_regular_file(status);
}

void remove_stored_file(const StorePaths& paths, std::string_view user_key, std::string_view font_id,
                        std::int64_t index)
{
    std::error_code ignored;
    fs::remove(paths.stored_file(user_key, font_id, index), ignored);
}

void remove_free_file(const StorePaths& paths, std::string_view font_id, std::int64_t index)
{
    std::error_code ignored;
    fs::remove(paths.free_file(font_id, index), ignored);
}

void remove_pending(const StorePaths& paths, std::string_view user_key, std::string_view font_id)
{
    std::error_code ignored;
    fs::remove_all(paths.pending_folder(user_key, font_id), ignored);
}

} // namespace gx::fonts
