// The library through `glyphix --headless` against the stand-in's demo library: the list,
// hearts across a restart, the offline copy, and a real preview of every demo font.

#include "db/connection.h"
#include "devservice/png_image.h"
#include "headless/headless_session.h"
#include "library/library_json.h"
#include "support/data_url.h"
#include "support/temp_dir.h"

#include <devservice/dev_service.h>

#include <algorithm>
#include <thread>

namespace gx::testing {
namespace {

using nlohmann::json;

std::vector<std::string> ids_of(const json& rows)
{
    std::vector<std::string> ids;
    for (const auto& row : rows)
        ids.push_back(row["id"].get<std::string>());
    return ids;
}

class HeadlessLibrary : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!testing::has_desktop_session())
            GTEST_SKIP() << "needs the private desktop session of scripts/test-env";
        auto made = testing::start_demo_service();
        ASSERT_TRUE(made) << made.error();
        service = std::move(*made);
        start_and_sign_in();
    }

    void TearDown() override
    {
        if (program) {
            EXPECT_EQ(program->stop(), 0);
        }
    }

    enum class Settle { Yes, No };

    void start_and_sign_in(Settle settle = Settle::Yes)
    {
        program.emplace();
        ASSERT_TRUE(program->start(folder.path(), service->base_url(), service->api_key()));
        const auto lists_before = list_requests();
        auto login = program->call("login", {{"email", devservice::demo_email}, {"password", devservice::demo_password}});
        ASSERT_EQ(login, json({{"id", 1}, {"ok", {{"mfa_required", false}}}}));
        if (settle == Settle::No)
            return;
        // The work after sign-in ends with a refresh of the library; it finishes before the
        // test goes on, so its answer cannot land on top of what the test does.
        for (int i = 0; i < 100 && list_requests() == lists_before; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        for (int i = 0; i < 100 && program->call("get_state")["ok"].value("library_loading", true); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }

    std::size_t list_requests() const
    {
        auto all = service->requests();
        return static_cast<std::size_t>(std::ranges::count_if(
            all, [](const auto& r) { return r.body.find("\"list\"") != std::string::npos; }));
    }

    void restart(Settle settle = Settle::Yes)
    {
        ASSERT_EQ(program->stop(), 0);
        start_and_sign_in(settle);
    }

    /// The offline copy in the program's database, read while the program is stopped.
    std::optional<library::Library> stored_copy() const
    {
        auto db = db::Connection::open(folder.path() / "data" / "com.gx.mgr" / "index.db");
        if (!db)
            return std::nullopt;
        auto rows = db->query("select json from fonts_cache where id = 1");
        if (!rows || !rows->step().value_or(false))
            return std::nullopt;
        auto library = library::read_library_text(rows->column_text(0));
        return library ? std::optional(*library) : std::nullopt;
    }

    TempDir folder;
    std::unique_ptr<devservice::DevService> service;
    std::optional<HeadlessProgram> program;
};

TEST_F(HeadlessLibrary, ListComesFromTheServiceAndHeartsSurviveARestart)
{
    EXPECT_EQ(program->call("refresh_library")["ok"], nullptr);
    const json rows = program->last_state["fonts"];
    const auto demo = service->library_of(devservice::demo_email);
    ASSERT_TRUE(demo);
    ASSERT_EQ(rows.size(), demo->fonts.size());
    EXPECT_EQ(rows[0]["name"], demo->fonts[0].name);
    EXPECT_FALSE(program->last_state["library_loading"].get<bool>());

    // Heart the first font that is not a favourite yet.
    auto plain = std::ranges::find_if(rows, [](const json& row) { return !row["is_favourite"].get<bool>(); });
    ASSERT_NE(plain, rows.end());
    const std::string hearted = (*plain)["id"];
    EXPECT_EQ(program->call("set_favourite", {{"fontId", hearted}, {"on", true}})["ok"], nullptr);

    ASSERT_EQ(program->stop(), 0);
    auto copy = stored_copy();
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->favourites.back(), hearted);

    start_and_sign_in();
    EXPECT_EQ(program->call("refresh_library")["ok"], nullptr);
    const json again = program->last_state["fonts"];
    EXPECT_EQ(ids_of(again), ids_of(rows));
    auto row = std::ranges::find_if(again, [&](const json& r) { return r["id"] == hearted; });
    ASSERT_NE(row, again.end());
    EXPECT_TRUE((*row)["is_favourite"].get<bool>());
}

TEST_F(HeadlessLibrary, SecondStartShowsTheOfflineCopyBeforeTheRefreshAnswers)
{
    EXPECT_EQ(program->call("refresh_library")["ok"], nullptr);
    const auto first_rows = ids_of(program->last_state["fonts"]);
    ASSERT_FALSE(first_rows.empty());

    ASSERT_TRUE(service->push_fault("sub-font:list", devservice::delayed_answer(std::chrono::seconds(5))));
    service->clear_requests();
    restart(Settle::No);
    // The work after sign-in lists the library: wait until that request is out.
    auto listed = [&] {
        auto all = service->requests();
        return std::ranges::any_of(all, [](const auto& r) { return r.body.find("\"list\"") != std::string::npos; });
    };
    for (int i = 0; i < 100 && !listed(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_TRUE(listed()) << "the work after sign-in lists the library";
    // The list answer is held back for seconds; the rows are already there.
    auto state = program->call("get_state");
    EXPECT_EQ(ids_of(state["ok"]["fonts"]), first_rows);
}

TEST_F(HeadlessLibrary, EveryDemoFontPreviewIsRealThaiTextAndComesFromTheCacheTheSecondTime)
{
    EXPECT_EQ(program->call("refresh_library")["ok"], nullptr);
    const json rows = program->last_state["fonts"];
    ASSERT_FALSE(rows.empty());

    std::vector<std::string> first;
    for (const auto& row : rows) {
        auto answer = program->call("preview", {{"fontId", row["id"]}, {"text", nullptr}});
        ASSERT_TRUE(answer.contains("ok")) << row["name"] << ": " << answer.dump();
        const std::string address = answer["ok"];
        auto png = png_of_data_url(address);
        ASSERT_TRUE(png) << row["name"];
        auto image = devservice::testing::decode_png(*png);
        ASSERT_TRUE(image) << row["name"];
        // One line of the Thai sample sentence: wide, and a good share of it inked.
        EXPECT_GT(image->width, 4 * image->height) << row["name"];
        EXPECT_GT(image->inked(), static_cast<std::size_t>(image->width * image->height / 20)) << row["name"];
        first.push_back(address);
    }
    // Different fonts draw the sentence differently.
    EXPECT_NE(first.front(), first.back());

    service->clear_requests();
    std::vector<std::string> second;
    for (const auto& row : rows)
        second.push_back(program->call("preview", {{"fontId", row["id"]}, {"text", "   "}})["ok"]);
    EXPECT_EQ(second, first);
    EXPECT_TRUE(service->requests().empty());
}

} // namespace
} // namespace gx::testing
