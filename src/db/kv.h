#pragma once

#include "db/connection.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace gx::db {

/// Keys of the key-value table.
namespace keys {
inline constexpr std::string_view user_id = "user_id";
inline constexpr std::string_view email = "email";
inline constexpr std::string_view signed_out = "signed_out";
inline constexpr std::string_view update_dismissed_version = "update_dismissed_version";
inline constexpr std::string_view clock_offset = "clock_offset";
inline constexpr std::string_view last_tick = "last_tick";
} // namespace keys

// All of these take the connection with the database lock held.

/// No row and any error both give no value.
[[nodiscard]] std::optional<std::string> kv_get(Connection& db, std::string_view key);
/// Decimal with an optional leading sign; anything else, or an overflow, gives no value.
[[nodiscard]] std::optional<std::int64_t> kv_get_i64(Connection& db, std::string_view key);
std::expected<void, DbError> kv_set(Connection& db, std::string_view key, std::string_view value);
std::expected<void, DbError> kv_set_i64(Connection& db, std::string_view key, std::int64_t value);
void kv_delete(Connection& db, std::string_view key);

/// Parses the decimal text `kv_get_i64` accepts.
[[nodiscard]] std::optional<std::int64_t> parse_i64(std::string_view text);

/// Forgets the local data of the previous member when another one signs in:
/// fonts on, the offline library and the e-mail. Queued events stay, so they are
/// delivered when their own member signs in again.
void reset_for_user(Connection& db, std::string_view new_user_id);

} // namespace gx::db
