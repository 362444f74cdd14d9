/*
 * Moves the member's library between one database row, the shown state and the page rows. Loading
 * reads the stored text, parses it and hands the result to apply_library, the same entry a freshly
 * obtained library can use.
 */
#include "library/library_cache.h"

#include "app/app.h"
#include "library/library_json.h"
#include "library/merge.h"
#include "state/snapshot_updates.h"

namespace gx::library {

void load_cached_library(App& app)
{
    // Copied out so the database lock is released before parsing and before apply_library takes it
    // again.
    std::optional<std::string> text;
    {
        auto db = app.state.db().lock();
        auto rows = db->query("select json from fonts_cache where id = 1");
        if (rows) {
            auto row = rows->step();
            // The outer test is a step that failed, the inner one a table with no stored row.
            if (row && *row)
                text = rows->column_text(0);
        }
    }
    if (!text)
        return;
    // A copy that no longer reads is ignored: the rows stay empty until a refresh succeeds.
    if (auto library = read_library_text(*text))
        apply_library(app, std::move(*library));
}

void write_library_cache(App& app, const Library& library)
{
    const std::string text = library_to_json_text(library);
    auto db = app.state.db().lock();
    (void)db->run("insert into fonts_cache (id, json) values (1, ?1) on conflict (id) do update set json = excluded.json",
                  {std::string_view(text)});
}

bool offline_copy_is(App& app, const Library& library)
{
    // Compares in memory first, so a changed library is answered without touching the database.
    if (!app.state.library().with([&](const Library& shown) { return shown == library; }))
        return false;
    auto db = app.state.db().lock();
    auto rows = db->query("select 1 from fonts_cache where id = 1");
    if (!rows)
        return false;
    auto row = rows->step();
    return row && *row;
}

void apply_library(App& app, Library library)
{
    LocalHistory local;
    {
        auto db = app.state.db().lock();
        local = read_local_history(*db);
    }
    // Must come before the set below, which moves `library` away and leaves nothing to merge.
    auto rows = merge_rows(library, local, app.clock.now_unix());
    app.state.library().set(std::move(library));
    state::updates::set_rows(app.state.handle(), std::move(rows));
}

} // namespace gx::library
