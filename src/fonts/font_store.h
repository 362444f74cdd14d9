#pragma once

// The store of fetched font files inside the data folder:
//   store/{user key}/{font id}/{index}.bin                     member files, per user
//   store/{user key}/{font id}/.pending/{version key}/{index}.bin   new versions being fetched
//   free/{font id}/{index}.bin                                  free files, shared
//   .staged/{font id}/{font id}-{index}.gxw                    working copies that are registered
// Every file is written with write_atomic, so none is ever seen half-written.

#include "api/service_error.h"
#include "fonts/file_names.h"
#include "library/library.h"

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace gx::fonts {

/// True when the recorded version differs from the current one; never when either is
/// missing (an absent, empty or "0" current version is none).
[[nodiscard]] bool is_out_of_date(const std::optional<std::string>& recorded, const std::optional<std::string>& current);

/// An absent, empty or "0" version means there is none.
[[nodiscard]] std::optional<std::string> normalized_version(const std::optional<std::string>& version);

using FontSource = library::FontSource;

/// The paths of the layout; nothing is touched on disk.
class StorePaths {
public:
    explicit StorePaths(std::filesystem::path data_folder) : data_(std::move(data_folder)) {}

    [[nodiscard]] std::filesystem::path stored_file(std::string_view user_key, std::string_view font_id,
                                                    std::int64_t index) const;
    [[nodiscard]] std::filesystem::path free_folder(std::string_view font_id) const;
    [[nodiscard]] std::filesystem::path free_file(std::string_view font_id, std::int64_t index) const;
    [[nodiscard]] std::filesystem::path pending_folder(std::string_view user_key, std::string_view font_id) const;
    [[nodiscard]] std::filesystem::path pending_file(std::string_view user_key, std::string_view font_id,
                                                     std::string_view version, std::int64_t index) const;
    [[nodiscard]] std::filesystem::path staged_root() const { return data_ / ".staged"; }
    /// The older name of the working folder; only ever cleaned up.
    [[nodiscard]] std::filesystem::path old_staged_root() const { return data_ / "staged"; }
    [[nodiscard]] std::filesystem::path staged_folder(std::string_view font_id) const;
    [[nodiscard]] std::filesystem::path staged_file(std::string_view font_id, std::int64_t index) const;

private:
    std::filesystem::path data_;
};

/// Creates the parent folders, writes "{path}.part" and renames it onto `path`.
[[nodiscard]] std::expected<void, std::error_code> write_atomic(const std::filesystem::path& path,
                                                                std::string_view bytes);

/// Like write_atomic, with the bytes of `from`, copied by the system.
[[nodiscard]] std::expected<void, std::error_code> copy_atomic(const std::filesystem::path& from,
                                                               const std::filesystem::path& to);

/// The whole file, or the system's error.
[[nodiscard]] std::expected<std::string, std::error_code> read_whole_file(const std::filesystem::path& path);

/// "เขียนไฟล์ในเครื่องไม่สำเร็จ: {the system's description}" as a server_error.
[[nodiscard]] api::ServiceError file_failure(const std::error_code& error);

/// True when the path is a regular file and not a link.
[[nodiscard]] bool is_plain_file(const std::filesystem::path& path);

void remove_stored_file(const StorePaths& paths, std::string_view user_key, std::string_view font_id,
                        std::int64_t index);
void remove_free_file(const StorePaths& paths, std::string_view font_id, std::int64_t index);
void remove_pending(const StorePaths& paths, std::string_view user_key, std::string_view font_id);

} // namespace gx::fonts
