// The refresh against the stand-in service: rows, the offline copy, and every failure path.

#include "library/library_cache.h"
#include "library/library_json.h"
#include "library/library_service.h"

namespace gx::testing {
namespace {

// A refresh asks the service for the list, puts the result into the state and the page's rows, and
// keeps a JSON copy in the database. The tests compare these three places with each other.
class Refresh : public LibraryServiceTest {};

TEST_F(Refresh, ShowsTheServiceLibraryAndKeepsTheOfflineCopy)
{
    library::refresh_library(app(), never);

    auto rows = shown().fonts;
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].id, garuda.id);
    EXPECT_EQ(rows[0].file_count, garuda.files.size());
    EXPECT_TRUE(rows[1].is_favourite);
    EXPECT_TRUE(rows[1].free);
    EXPECT_EQ(rows[2].file_count, 0u);
    EXPECT_FALSE(shown().library_loading);
    EXPECT_EQ(shown().notice, std::nullopt);

    auto cached = cached_library();
    ASSERT_TRUE(cached);
    // The copy is read back with the library's own reader and must equal the library in memory, so
    // a field lost in writing or reading shows up here.
    auto copy = library::read_library_text(*cached);
    ASSERT_TRUE(copy) << copy.error();
    EXPECT_EQ(*copy, app().state.library().get());
    EXPECT_EQ(copy->fonts[1].source, library::FontSource::Free);
    EXPECT_EQ(copy->fonts[0].ver, garuda.ver);

    // Earlier requests may belong to the sign-in, so the last one is taken.
    auto list = service->requests().back();
    EXPECT_EQ(nlohmann::json::parse(list.body), nlohmann::json({{"action", "list"}}));
}

TEST_F(Refresh, ShowsLoadingWhileTheListIsOnItsWay)
{
    library::refresh_library(app(), never);
    auto pushes = test->shell.pushes();
    // Guards the index below: with fewer than two pushes, `size() - 2` would wrap around to a huge
    // number.
    ASSERT_GE(pushes.size(), 2u);
    // The loading state must be the push directly before the final one, so the rows and the end of
    // loading reach the page together.
    auto loading = nlohmann::json::parse(pushes[pushes.size() - 2]);
    EXPECT_TRUE(loading["library_loading"].get<bool>());
    EXPECT_FALSE(nlohmann::json::parse(pushes.back())["library_loading"].get<bool>());
}

struct FailureCase {
    const char* name;
    /// Prepares the failure; empty for "the service is offline".
    std::optional<devservice::Fault> fault;
    const char* notice;
};

class RefreshFailure : public LibraryServiceTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(RefreshFailure, LeavesRowsAndOfflineCopyAndTellsTheNotice)
{
    // A first refresh that succeeds provides the rows, the copy and the library that the failing
    // one must leave untouched.
    library::refresh_library(app(), never);
    const auto rows_before = shown().fonts;
    const auto copy_before = cached_library();
    const auto library_before = app().state.library().get();

    if (GetParam().fault)
        fault("sub-font:list", *GetParam().fault);
    else
        ASSERT_TRUE(service->set_offline(true));
    // The failing refresh has to clear the loading flag as well, or the page would go on waiting.
    library::refresh_library(app(), never);

    EXPECT_EQ(shown().fonts, rows_before);
    EXPECT_EQ(cached_library(), copy_before);
    EXPECT_EQ(app().state.library().get(), library_before);
    EXPECT_FALSE(shown().library_loading);
    ASSERT_TRUE(shown().notice);
    // `rfind` from position 0 finds the text only at the very start, so this is a prefix test. The
    // notice may go on with further detail after the expected words.
    EXPECT_EQ(shown().notice->rfind(GetParam().notice, 0), 0u) << *shown().notice;
}

// Four of these cases are valid JSON or plain text under status 200, so a good status does not
// make a list. An unknown "source" is refused as a whole rather than dropping that one font.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefreshFailure,
    ::testing::Values(
        FailureCase{"Offline", std::nullopt, "เชื่อมต่ออินเทอร์เน็ตไม่ได้ กรุณาตรวจการเชื่อมต่อแล้วลองใหม่"},
        FailureCase{"ServiceError", devservice::error_answer(503, "maintenance"), "เกิดข้อผิดพลาด: maintenance"},
        FailureCase{"WithoutFonts", ServiceAppTest::scripted(200, R"({"favourites":[]})"),
                    "เกิดข้อผิดพลาด: missing field `fonts`"},
        FailureCase{"WithoutFavourites", ServiceAppTest::scripted(200, R"({"fonts":[]})"),
                    "เกิดข้อผิดพลาด: missing field `favourites`"},
        FailureCase{"UnknownSource",
                    ServiceAppTest::scripted(200, R"({"fonts":[{"id":"a","name":"A","source":"rent","files":[]}],"favourites":[]})"),
                    "เกิดข้อผิดพลาด: unknown variant `rent`"},
        FailureCase{"NotJson", devservice::scripted_answer(200, "<html>", "text/html"),
                    "เกิดข้อผิดพลาด: คำตอบจากเซิร์ฟเวอร์ไม่ใช่ JSON"}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

TEST_F(Refresh, ListWithoutRecentIsAccepted)
{
    // "recent" may be missing, unlike "fonts" and "favourites", and a font may come without
    // "source" and "ver".
    fault("sub-font:list", scripted(200, R"({"fonts":[{"id":"a","name":"A","files":[]}],"favourites":["a"]})"));
    library::refresh_library(app(), never);
    ASSERT_EQ(shown().fonts.size(), 1u);
    EXPECT_TRUE(shown().fonts[0].is_favourite);
    EXPECT_EQ(shown().notice, std::nullopt);
}

TEST_F(Refresh, TheOfflineCopyIsWrittenOnlyWhenItWouldChange)
{
    library::refresh_library(app(), never);
    // The database lock ends with this lambda, before the next refresh needs the database itself.
    auto store = [&](const std::string& text) {
        auto db = app().state.db().lock();
        ASSERT_TRUE(db->run("update fonts_cache set json = ?1 where id = 1", {std::string_view(text)}));
    };
    // The same library in other words: a copy rewritten would lose the spaces.
    const std::string same_in_other_words = *cached_library() + "  ";
    store(same_in_other_words);
    library::refresh_library(app(), never);
    // The two added spaces are still there, so the refresh compared the libraries by content and
    // not by their text.
    EXPECT_EQ(cached_library(), same_in_other_words);

    // A new heart at the service is a new library.
    ASSERT_TRUE(service->set_library(member_email, {{garuda, noto, empty}, {noto.id, garuda.id}, {}}));
    library::refresh_library(app(), never);
    auto copy = library::read_library_text(cached_library().value_or(""));
    ASSERT_TRUE(copy) << copy.error();
    // The order of the favourites is part of the library: noto comes first, as it was set at the
    // service.
    EXPECT_EQ(copy->favourites, (std::vector<std::string>{noto.id, garuda.id}));

    // A copy that is gone (a new member's start) is written again, same library or not.
    {
        auto db = app().state.db().lock();
        // The library in memory is unchanged here, so comparing the new list with memory alone
        // would leave the table empty.
        ASSERT_TRUE(db->run("delete from fonts_cache"));
    }
    library::refresh_library(app(), never);
    ASSERT_TRUE(cached_library());
    EXPECT_EQ(library::read_library_text(*cached_library()), app().state.library().get());
}

TEST_F(Refresh, TheNextStartShowsTheOfflineCopyWithoutTheService)
{
    library::refresh_library(app(), never);
    const auto rows = shown().fonts;
    ASSERT_FALSE(rows.empty());
    // From here on the service cannot help, so whatever the second program shows must come from
    // the copy.
    ASSERT_TRUE(service->set_offline(true));

    // A second program on the same data folder.
    TestApp next;
    next.app = std::make_unique<App>(app::Settings{service->base_url(), service->api_key(), "https://web.example"},
                                     next.clock, next.shell, next.credentials, next.fonts);
    next.app->data_folder = test->folder.path();
    // Opens the same folder a second time while the first program still has its database open.
    auto database = db::open_database(test->folder.path());
    ASSERT_TRUE(database);
    // The database has to be in the state before the cached library is loaded, since that is where
    // the copy lies.
    next.app->state.add_database(std::move(*database));
    next.clock.set_unix(test->clock.now_unix());

    library::load_cached_library(*next.app);
    EXPECT_EQ(next.app->state.handle().snapshot().fonts, rows);
    EXPECT_EQ(next.app->state.library().get(), app().state.library().get());
}

} // namespace
} // namespace gx::testing
