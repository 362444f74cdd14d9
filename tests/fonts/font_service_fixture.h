/*
 * Gives the font tests a signed-in member and a library that has made the full trip through the
 * service. A test hands font specs to use_library, which stores them for the member, signs in if
 * no session is held, and then reads the "list" answer back into LibraryState and the page rows.
 * Both are built in one pass over that answer, so they name the same fonts in the same order. The
 * other helpers only read effects back: recorded requests, registered files, database rows and
 * what the page was shown.
 */
#pragma once

// A signed-in member of the in-process stand-in service whose library is in LibraryState
// and on the page, as the library refresh leaves it, with the memory font system.

#include "api/api_client.h"
#include "fonts/active_fonts.h"
#include "fonts/store_access.h"
#include "session/service_app.h"
#include "state/snapshot_updates.h"

#include <nlohmann/json.hpp>

#include <set>

namespace gx::testing {

class FontServiceTest : public ServiceAppTest {
public:
    void SetUp() override
    {
        ServiceAppTest::SetUp();
        auto garuda_font = devservice::demo_font("Garuda", devservice::default_tlwg_folder,
                                                 devservice::default_noto_folder);
        auto noto_font = devservice::demo_font("Noto Sans Thai", devservice::default_tlwg_folder,
                                               devservice::default_noto_folder);
        // A fatal failure in SetUp keeps the test body from running, so no test starts with an
        // empty spec. Both results are checked before either is dereferenced.
        ASSERT_TRUE(garuda_font) << garuda_font.error();
        ASSERT_TRUE(noto_font) << noto_font.error();
        garuda = *garuda_font;
        noto = *noto_font;
    }

    /// Gives the member this library, signs in when needed, and loads the library as the service lists it.
    void use_library(std::vector<devservice::FontSpec> fonts)
    {
        ASSERT_TRUE(service->set_library(member_email, {std::move(fonts), {}, {}}));
        // Later calls find the session held and skip the sign-in, so a test can swap the library
        // midway and stay the same member.
        if (!held_session())
            sign_in_member();
        load_library();
    }

    /// Reads the "list" answer into LibraryState and shows one page row per font.
    void load_library()
    {
        auto answer = api::call_action(app(), {{"action", "list"}}, never);
        ASSERT_TRUE(answer) << answer.error().text;
        library::Library library;
        std::vector<state::FontEntry> rows;
        for (const auto& font : (*answer)["fonts"]) {
            library::Font entry;
            entry.id = font["id"];
            entry.name = font["name"];
            // A font without "source" counts as "sub", and a value other than "free" also becomes
            // Sub. A missing "billable" counts as true.
            entry.source = font.value("source", "sub") == "free" ? library::FontSource::Free : library::FontSource::Sub;
            entry.billable = font.value("billable", true);
            // Only a string becomes a version. A null or a number leaves ver unset, which the
            // version steps treat differently from a value.
            if (font.contains("ver") && font["ver"].is_string())
                entry.ver = font["ver"].get<std::string>();
            for (const auto& file : font["files"]) {
                library::FontFile f{file["index"], file["name"], std::nullopt};
                if (file.contains("url") && file["url"].is_string())
                    f.url = file["url"].get<std::string>();
                entry.files.push_back(std::move(f));
            }
            state::FontEntry row;
            row.id = entry.id;
            row.name = entry.name;
            // The row has to be filled before entry is moved into the library below, since the
            // move may leave its files empty.
            row.file_count = entry.files.size();
            rows.push_back(row);
            library.fonts.push_back(std::move(entry));
        }
        app().state.library().set(std::move(library));
        state::updates::set_rows(app().state.handle(), std::move(rows));
    }

    library::Font library_font(const std::string& id)
    {
        // Searches a local copy, so changing the returned font does not change LibraryState.
        auto library = app().state.library().get();
        for (auto& font : library.fonts)
            if (font.id == id)
                return font;
        // A function that returns a value cannot use a fatal assertion, so an unknown id marks the
        // test as failed and hands back an empty font.
        ADD_FAILURE() << "no font " << id;
        return {};
    }

    std::size_t downloads() const
    {
        // The count runs over all recorded requests and includes downloads that were answered with
        // an error. Tests therefore take a count beforehand and compare the difference.
        auto all = service->requests();
        return static_cast<std::size_t>(std::ranges::count_if(all, [](const devservice::RecordedRequest& r) {
            return r.path == "/functions/v1/sub-font" && r.body.find("\"download\"") != std::string::npos;
        }));
    }

    std::set<std::filesystem::path> registered() { return test->fonts.registered(); }
    fonts::StorePaths paths() { return fonts::store_paths(app()); }
    std::string user_key() { return fonts::user_folder_key(signed_in.user_id); }

    /// The fonts recorded as on and not held back.
    std::vector<std::string> ids_on()
    {
        auto db = app().state.db().lock();
        return fonts::active_font_ids(*db);
    }

    state::StateSnapshot snapshot() { return app().state.handle().snapshot(); }
    bool row_active(const std::string& id)
    {
        // An id without a row gives false too, so a false result alone does not prove that the
        // font is listed.
        for (const auto& row : snapshot().fonts)
            if (row.id == id)
                return row.active;
        return false;
    }

    /// Every "busy_font" the page was shown, in order (null ones left out).
    std::vector<nlohmann::json> busy_pushes() const
    {
        std::vector<nlohmann::json> seen;
        for (const auto& push : test->shell.pushes()) {
            auto state = nlohmann::json::parse(push);
            // On a non-const object, operator[] adds a missing key as null, so a push without
            // "busy_font" is skipped just like one where it is null.
            if (!state["busy_font"].is_null())
                seen.push_back(state["busy_font"]);
        }
        return seen;
    }

    /// Queued usage events of one kind, with their bodies.
    std::vector<nlohmann::json> queued(const std::string& action)
    {
        std::vector<nlohmann::json> bodies;
        auto db = app().state.db().lock();
        auto rows = db->query("select body from queue where action = ?1 order by id", {action});
        if (!rows)
            return bodies;
        // step() yields an error, false after the last row, or true for a row. The first two both
        // end the loop, and the bodies read so far are returned oldest first, so back() is the
        // newest event.
        while (auto more = rows->step()) {
            if (!*more)
                break;
            bodies.push_back(nlohmann::json::parse(rows->column_text(0)));
        }
        return bodies;
    }

    // Tests may change these specs, for example garuda.ver, but the service sees the change only
    // after the next use_library.
    devservice::FontSpec garuda;
    devservice::FontSpec noto;
};

} // namespace gx::testing
