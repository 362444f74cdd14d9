/*
 * Joins the service's library with this computer's record of use to make the rows the page shows.
 * The local record is read first, under the database lock; merge_rows then works on plain values
 * and needs no connection. Both sources of times become maps from font id to Unix seconds, so each
 * font is settled by a lookup in each.
 */
#include "library/merge.h"

#include "fonts/active_fonts.h"
#include "library/last_used_at.h"

#include <algorithm>

namespace gx::library {

namespace {

std::unordered_map<std::string, std::int64_t> read_last_used(db::Connection& db)
{
    std::unordered_map<std::string, std::int64_t> last_used;
    auto rows = db.query("select font_id, coalesce(deactivated_at, activated_at) from active_fonts");
    if (!rows)
        return {};
    while (true) {
        auto row = rows->step();
        // A failed step drops the rows already read, so a partial history is not mistaken for a
        // full one.
        if (!row)
            return {};
        if (!*row)
            return last_used;
        // A row with neither time is left out rather than recorded as 0.
        if (auto at = rows->column_optional_int64(1))
            last_used[rows->column_text(0)] = *at;
    }
}

/// The service's record of use; entries that do not parse are skipped, later ones win.
std::unordered_map<std::string, std::int64_t> service_last_used(const Library& library)
{
    std::unordered_map<std::string, std::int64_t> last_used;
    for (const RecentUse& use : library.recent)
        if (auto at = parse_last_used_at(use.last_used_at))
            last_used[use.font_id] = *at;
    return last_used;
}

std::optional<std::int64_t> find_time(const std::unordered_map<std::string, std::int64_t>& times,
                                      const std::string& font_id)
{
    // An unknown font gives none, which stays distinct from the valid time 0.
    auto it = times.find(font_id);
    return it == times.end() ? std::nullopt : std::optional(it->second);
}

} // namespace

LocalHistory read_local_history(db::Connection& db)
{
    LocalHistory local;
    for (std::string& id : fonts::active_font_ids(db))
        local.on_ids.insert(std::move(id));
    local.last_used = read_last_used(db);
    return local;
}

std::vector<state::FontEntry> merge_rows(const Library& library, const LocalHistory& local, std::int64_t now)
{
    const auto service = service_last_used(library);
    const std::unordered_set<std::string> favourites(library.favourites.begin(), library.favourites.end());

    std::vector<state::FontEntry> rows;
    rows.reserve(library.fonts.size());
    for (const Font& font : library.fonts) {
        state::FontEntry row;
        row.id = font.id;
        row.name = font.name;
        row.name_th = font.name_th;
        row.designer_name = font.designer_name;
        row.file_count = font.files.size();
        row.is_favourite = favourites.contains(font.id);
        row.active = local.on_ids.contains(font.id);
        row.free = font.free;
        // A font that is on takes `now` whatever the recorded times say.
        if (row.active) {
            row.last_used = now;
        } else {
            auto here = find_time(local.last_used, font.id);
            auto there = find_time(service, font.id);
            // With 100 here and 250 there the row gets 250; with only 100 here it gets 100; with
            // neither it stays empty and the row is not recent.
            if (here && there)
                row.last_used = std::max(*here, *there);
            else
                row.last_used = here ? here : there;
        }
        row.recent = row.last_used.has_value();
        rows.push_back(std::move(row));
    }
    return rows;
}

} // namespace gx::library
