#pragma once

#include "state/app_state.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

/// The named changes of the snapshot. Each takes the state lock, makes its change,
/// releases the lock and pushes the whole snapshot to the page.
/// Once the screen is "outdated" no update moves it elsewhere: only a restart does.
namespace gx::state::updates {

void show_sign_in(AppHandleState& handle, std::optional<std::string> message);
void show_sign_in_with_error(AppHandleState& handle, std::string message);
void show_sign_in_plain(AppHandleState& handle);
void enter_library(AppHandleState& handle);
void show_outdated(AppHandleState& handle);
void set_email(AppHandleState& handle, std::string email);
void clear_email(AppHandleState& handle);
void set_rows(AppHandleState& handle, std::vector<FontEntry> rows);
void start_loading(AppHandleState& handle);

enum class EndsLoading { No, Yes };
void set_notice(AppHandleState& handle, std::string text, EndsLoading ends_loading = EndsLoading::No);
/// Sets the notice only when none is shown, and pushes only then.
void set_notice_if_none(AppHandleState& handle, std::string text);
void clear_notice(AppHandleState& handle);
void empty_rows(AppHandleState& handle);

void favourite_mark(AppHandleState& handle, const std::string& font_id, bool on);
/// `now` is the current local unix time.
void font_on(AppHandleState& handle, const std::string& font_id, std::int64_t now);
void font_off(AppHandleState& handle, const std::string& font_id, std::int64_t now);
void all_off(AppHandleState& handle);
/// Keeps what the check found for a font; shown while its row is on.
void font_ready(AppHandleState& handle, const std::string& font_id, FontReadiness readiness);

void fetch_started(AppHandleState& handle, const std::string& font_id, std::uint64_t total);
void fetch_progress(AppHandleState& handle, const std::string& font_id, std::uint64_t done, std::uint64_t total);
/// Changes "done" only when `font_id` is the font in progress.
void fetch_count(AppHandleState& handle, const std::string& font_id, std::uint64_t done);
void fetch_ended(AppHandleState& handle);

/// Marks exactly the fonts in `on_ids` as on; `failed` fonts could not be restored.
void restore_result(AppHandleState& handle, const std::set<std::string>& on_ids, std::size_t failed);

void update_offer(AppHandleState& handle, std::optional<std::string> version, bool dismissed);
void update_dismissed(AppHandleState& handle);
void ask_to_close(AppHandleState& handle);
void close_answered(AppHandleState& handle);
void confirmed_library(AppHandleState& handle);
void reconnected(AppHandleState& handle);

inline constexpr const char* offline_notice = "ตอนนี้ออฟไลน์อยู่ ฟอนต์ที่เปิดไว้ยังใช้งานได้";
/// The library shown without the service.
void offline_library(AppHandleState& handle);
/// The same at start-up, also showing the e-mail remembered from the last sign-in.
void offline_library_at_start(AppHandleState& handle, std::optional<std::string> email);

} // namespace gx::state::updates
