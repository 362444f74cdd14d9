#pragma once

// Bringing font files from the service into the store: member files with the "download"
// action, at most 8 at a time; free files from the service's public storage, capped at
// 20 MiB while they stream in; and new versions of files already stored.

#include "api/service_error.h"
#include "library/library.h"
#include "runtime/cancel.h"

#include <atomic>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

namespace gx {
struct App;
}

namespace gx::fonts {

/// Most transfers of one font in flight at once.
inline constexpr std::size_t max_parallel_fetches = 8;
/// The largest free font file accepted (20 MiB); a file of exactly this size is.
inline constexpr std::uint64_t free_file_cap = 20'971'520;
/// The largest member font file accepted: the same ceiling, so a broken or hostile
/// answer never takes more memory than that per transfer.
inline constexpr std::uint64_t member_file_cap = free_file_cap;

inline constexpr const char* free_address_refused_text = "ที่อยู่ไฟล์ฟอนต์ฟรีไม่ถูกต้อง";
inline constexpr const char* free_file_too_large_text = "ไฟล์ฟอนต์ฟรีใหญ่เกินเพดาน";
inline constexpr const char* member_file_too_large_text = "ไฟล์ฟอนต์ใหญ่เกินเพดาน";

/// Store: files go to the member folder and get their rows. Update: files go to the
/// font's pending folder for the current version, without rows.
enum class FetchMode { Store, Update };

struct FetchItem {
    std::int64_t index = 0;
    /// The file's name in the library, recorded when the service sends an empty one.
    std::string name;
};

/// Fetches the items concurrently (at most `max_parallel_fetches`, in item order). The first
/// failure stops the items not yet started; files already fetched stay. Each fetched file
/// adds one to `progress` and shows the new count on the page when this font is in progress.
[[nodiscard]] std::expected<void, api::ServiceError>
fetch_member_files(App& app, const std::string& font_id, const std::string& user_key,
                   const std::vector<FetchItem>& items, const std::optional<std::string>& version, FetchMode mode,
                   std::atomic<std::uint64_t>& progress, const runtime::CancelToken& cancel);

/// The bytes of a free file; only addresses in the service's public storage are asked for.
[[nodiscard]] std::expected<std::string, api::ServiceError> fetch_free_file(App& app, const std::string& address,
                                                                            const runtime::CancelToken& cancel);

/// Writes a free file into the store (its row is the caller's).
[[nodiscard]] std::expected<void, api::ServiceError> save_free_file(App& app, const std::string& font_id,
                                                                    std::int64_t index, const std::string& bytes);

/// Replaces stored member files whose version is older than `version`, through the
/// pending folder; the number of files replaced.
[[nodiscard]] std::expected<std::uint64_t, api::ServiceError>
update_member_files(App& app, const std::string& font_id, const std::string& user_key,
                    const std::vector<library::FontFile>& files, const std::optional<std::string>& version,
                    const runtime::CancelToken& cancel);

/// Replaces stored free files whose address changed; every new copy is fetched before
/// any is written. The number of files replaced.
[[nodiscard]] std::expected<std::uint64_t, api::ServiceError>
update_free_files(App& app, const std::string& font_id, const std::vector<library::FontFile>& files,
                  const runtime::CancelToken& cancel);

/// The row of a file just stored.
struct FileRow {
    std::int64_t index = 0;
    std::string file_name;
    std::uint64_t len = 0;
    std::optional<std::string> ver;
};

/// Writes the rows of files just stored and, for each row that worked, its version, in
/// one commit. Failures are ignored: the file stays, and without its row counts as missing.
void record_file_rows(App& app, const std::string& font_id, const std::vector<FileRow>& rows);

/// The same for one file.
void record_file_row(App& app, const std::string& font_id, std::int64_t index, const std::string& file_name,
                     std::uint64_t len, const std::optional<std::string>& ver);

} // namespace gx::fonts
