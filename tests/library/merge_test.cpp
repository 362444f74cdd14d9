// The merge of a library with the local history into page rows, and the offline copy.

#include "library/library_cache.h"
#include "library/library_json.h"
#include "state/snapshot_updates.h"
#include "support/test_app.h"

#include <gtest/gtest.h>

namespace gx::library {
namespace {

using testing::TestApp;

// 2023-11-14T22:13:20Z in Unix seconds. It lies after the 1970 times of the cases and before the
// 2030 one, so the clock's time can't be confused with either.
constexpr std::int64_t merge_time = 1'700'000'000;

/// A row of `active_fonts`.
struct Activation {
    std::int64_t activated_at = 0;
    std::optional<std::int64_t> deactivated_at;
    bool suspended = false;
};

// `local` is the font's row in the history, or none for a font without one. `service_times` become
// `recent` entries of the same font in the order given; `active` and `last_used` are what the row
// must then show.
struct MergeCase {
    const char* name;
    std::optional<Activation> local;
    std::vector<std::string> service_times;
    bool active;
    std::optional<std::int64_t> last_used;
};

// An app with its clock fixed at merge_time. It is a plain class and not a test fixture, so both
// the parametrised test and the single tests can create one in their bodies.
class LibraryApp {
public:
    LibraryApp() { test.clock.set_unix(merge_time); }

    // Writes the history row straight into the database. A failed insert ends only this method,
    // not the test that called it, though the test is still marked as failed.
    void record(const std::string& font_id, const Activation& a)
    {
        auto db = test.app->state.db().lock();
        // An absent switch-off time is stored as SQL NULL, meaning the font was not switched off.
        // Both arms of the conditional below name db::Param because an integer and nullptr have no
        // common type.
        std::optional<std::int64_t> off = a.deactivated_at;
        ASSERT_TRUE(db->run("insert into active_fonts (font_id, activated_at, deactivated_at, suspended) "
                            "values (?1, ?2, ?3, ?4)",
                            {std::string_view(font_id), a.activated_at,
                             off ? db::Param(*off) : db::Param(nullptr), std::int64_t{a.suspended ? 1 : 0}}));
    }

    // Gives nullopt when there is no row with id 1, and also when the query or its first step
    // fails.
    std::optional<std::string> cached_text()
    {
        auto db = test.app->state.db().lock();
        auto rows = db->query("select json from fonts_cache where id = 1");
        if (!rows || !rows->step().value_or(false))
            return std::nullopt;
        return rows->column_text(0);
    }

    App& app() { return *test.app; }
    state::StateSnapshot shown() { return test.app->state.handle().snapshot(); }

    TestApp test;
};

Font font_with_files(std::string id, std::size_t files)
{
    Font font;
    font.id = std::move(id);
    // Reads font.id and not `id`, which was moved from on the line before.
    font.name = "Font " + font.id;
    for (std::size_t i = 0; i < files; ++i)
        font.files.push_back({static_cast<std::int64_t>(i), "F-" + std::to_string(i) + ".ttf", std::nullopt});
    return font;
}

class Merge : public ::testing::TestWithParam<MergeCase> {};

TEST_P(Merge, RowTakesTheLaterOfLocalAndServiceUse)
{
    const MergeCase& c = GetParam();
    LibraryApp fixture;
    if (c.local)
        fixture.record("f", *c.local);
    // Both sources speak of the one font "f", so the result is a single row that had to combine
    // them.
    Library library{{font_with_files("f", 2)}, {}, {}};
    for (const auto& time : c.service_times)
        library.recent.push_back({"f", time});
    apply_library(fixture.app(), library);

    auto rows = fixture.shown().fonts;
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].active, c.active);
    EXPECT_EQ(rows[0].last_used, c.last_used);
    // A font counts as recent exactly when it has a last use, so the expectation is derived and
    // needs no field in the case.
    EXPECT_EQ(rows[0].recent, c.last_used.has_value());
}

// A font that is on shows the clock's time, even against a service time in 2030. Otherwise the
// later time wins: 00:20:00 UTC is 20 * 60 = 1200, which beats a local 1000 but loses to 1500, and
// 07:20:00+07:00 is the same 1200. The local time is the switch-off (1000, not 900), or the
// switch-on (700) for a suspended row without one. Among service entries the last listed wins, not
// the largest: 1200 followed by 600 gives 600.
INSTANTIATE_TEST_SUITE_P(
    Cases, Merge,
    ::testing::Values(
        MergeCase{"OnIsUsedNowWhateverTheHistory", Activation{500, std::nullopt, false}, {"2030-01-01T00:00:00Z"}, true, merge_time},
        MergeCase{"ServiceLaterInUtc", Activation{900, 1000, false}, {"1970-01-01T00:20:00+00:00"}, false, 1200},
        MergeCase{"ServiceLaterInZ", Activation{900, 1000, false}, {"1970-01-01T00:20:00Z"}, false, 1200},
        MergeCase{"ServiceLaterInBangkokTime", Activation{900, 1000, false}, {"1970-01-01T07:20:00+07:00"}, false, 1200},
        MergeCase{"UnparseableServiceTimeLeavesLocal", Activation{900, 1000, false}, {"yesterday"}, false, 1000},
        MergeCase{"LocalLater", Activation{900, 1500, false}, {"1970-01-01T00:20:00Z"}, false, 1500},
        MergeCase{"OnlyTheService", std::nullopt, {"1970-01-01T00:20:00Z"}, false, 1200},
        MergeCase{"LaterServiceEntryReplacesEarlier", std::nullopt,
                  {"1970-01-01T00:20:00Z", "1970-01-01T00:10:00Z"}, false, 600},
        MergeCase{"HeldBackCountsItsSwitchOn", Activation{700, std::nullopt, true}, {}, false, 700},
        MergeCase{"NeverUsed", std::nullopt, {}, false, std::nullopt}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

TEST(MergeRows, CopiesTheFontAndMarksFavourites)
{
    LibraryApp fixture;
    Font named = font_with_files("a", 3);
    named.name_th = "ก";
    named.designer_name = "ผู้ออกแบบ";
    named.free = true;
    Library library{{named, font_with_files("empty", 0)}, {"empty"}, {}};
    apply_library(fixture.app(), library);

    auto shown = fixture.shown();
    ASSERT_EQ(shown.fonts.size(), 2u);
    // The initialiser is positional, so swapping two members of the same type in FontEntry would
    // still compile but change what is compared.
    EXPECT_EQ(shown.fonts[0], (state::FontEntry{"a", "Font a", "ก", "ผู้ออกแบบ", 3, false, false, false, std::nullopt, true, std::nullopt}));
    EXPECT_EQ(shown.fonts[1].file_count, 0u);
    EXPECT_TRUE(shown.fonts[1].is_favourite);
    EXPECT_FALSE(shown.library_loading);
    // apply_library() keeps the library itself in the state as well as the rows made from it.
    EXPECT_EQ(fixture.app().state.library().get(), library);
}

TEST(MergeRows, SetRowsClearsLoadingAndNotice)
{
    LibraryApp fixture;
    // Loading and notice are both set beforehand, as otherwise the checks would pass without
    // anything being cleared. The library applied is empty, so clearing them doesn't depend on
    // there being rows.
    state::updates::start_loading(fixture.app().state.handle());
    state::updates::set_notice(fixture.app().state.handle(), "old");
    apply_library(fixture.app(), Library{});
    EXPECT_FALSE(fixture.shown().library_loading);
    EXPECT_EQ(fixture.shown().notice, std::nullopt);
}

TEST(OfflineCopy, IsWrittenOnceAndAppliedOnTheNextLoad)
{
    LibraryApp fixture;
    Library library{{font_with_files("a", 1), font_with_files("b", 0)}, {"b"}, {{"a", "1970-01-01T00:20:00Z"}}};
    write_library_cache(fixture.app(), library);
    // Changed between the two writes, so the stored text shows whether the second write replaced
    // the first.
    library.favourites = {"a"};
    write_library_cache(fixture.app(), library);
    EXPECT_EQ(fixture.cached_text(), library_to_json_text(library));

    // The loaded copy has `a` as its favourite and 00:20:00Z as its last use, hence the mark on
    // row 0 and 1200 seconds.
    load_cached_library(fixture.app());
    EXPECT_EQ(fixture.app().state.library().get(), library);
    auto rows = fixture.shown().fonts;
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_TRUE(rows[0].is_favourite);
    EXPECT_EQ(rows[0].last_used, 1200);
}

TEST(OfflineCopy, ThatNoLongerReadsIsIgnored)
{
    LibraryApp fixture;
    {
        auto db = fixture.app().state.db().lock();
        ASSERT_TRUE(db->run("insert into fonts_cache (id, json) values (1, ?1)",
                            {std::string_view(R"({"fonts":[{"id":"a","name":"n","source":"paid","files":[]}],"favourites":[]})")}));
    }
    // Comparing the count shows that a refused copy causes no push at all, not even one with empty
    // rows.
    const auto before = fixture.test.shell.pushes().size();
    load_cached_library(fixture.app());
    EXPECT_TRUE(fixture.shown().fonts.empty());
    EXPECT_EQ(fixture.test.shell.pushes().size(), before);
}

TEST(OfflineCopy, NoneStoredChangesNothing)
{
    LibraryApp fixture;
    load_cached_library(fixture.app());
    EXPECT_TRUE(fixture.test.shell.pushes().empty());
}

} // namespace
} // namespace gx::library
