#pragma once

#include <array>

namespace gx::db {

/// The tables as first shipped. Columns added later come from the upgrades below,
/// also on a brand-new file, so every installed copy goes through the same steps.
inline constexpr const char* schema_batch = R"sql(
create table if not exists kv (
    k text primary key,
    v text not null
);
create table if not exists vault_files (
    font_id text not null,
    file_index integer not null,
    file_name text not null,
    len integer not null,
    fetched_at integer not null,
    primary key (font_id, file_index)
);
create table if not exists active_fonts (
    font_id text primary key,
    activated_at integer not null,
    suspended integer not null default 0
);
create table if not exists fonts_cache (
    id integer primary key check (id = 1),
    json text not null
);
create table if not exists queue (
    id integer primary key autoincrement,
    user_id text not null,
    action text not null,
    body text not null,
    at_unix integer not null,
    offset integer not null,
    attempts integer not null default 0
);
)sql";

/// There is no schema version: each statement adds its column or fails because the
/// column exists already, and failures are ignored. Running them on every start is safe.
inline constexpr std::array<const char*, 5> schema_upgrades = {
    "alter table active_fonts add column deactivated_at integer",
    "alter table active_fonts add column source text not null default 'sub'",
    "alter table active_fonts add column billable integer not null default 1",
    "alter table vault_files add column device_id text",
    "alter table vault_files add column ver text",
};

} // namespace gx::db
