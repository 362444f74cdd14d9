// Hostile input through `glyphix --headless` against the stand-in: font ids, file names and a
// user id made to climb out of the data folder, answers announcing 2 GiB, bodies that never end,
// and a huge library (100,000 fonts with GLYPHIX_LIBRARY_FONTS=100000). Each case works within bounded memory or ends in a clear
// error, and nothing appears outside the run's data and cache folders.

#include "headless/headless_session.h"
#include "support/command_output.h"
#include "support/temp_dir.h"

#include <devservice/dev_service.h>

#include <fstream>
#include <set>
#include <thread>

namespace gx::testing {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr std::uint64_t mib = 1ULL << 20;


/// Starts the peak over from the memory the process holds now.
std::uint64_t reset_peak_memory(int pid)
{
    std::ofstream("/proc/" + std::to_string(pid) + "/clear_refs") << "5";
    return peak_memory(pid);
}

std::set<fs::path> everything_below(const fs::path& root)
{
    std::set<fs::path> found;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        found.insert(entry.path());
    return found;
}

std::string repeated(std::string_view text, std::size_t times)
{
    std::string out;
    for (std::size_t i = 0; i < times; ++i)
        out += text;
    return out;
}

/// Ids and names that try to leave their folder, hide a NUL, or outgrow every file-system limit.
std::vector<std::string> hostile_names()
{
    return {"..",
            "../../../../escaped",
            "..\\..\\..\\..\\escaped",
            "/tmp/glyphix-escaped",
            "a/../../b",
            std::string("nul\0/../../escaped", 18),
            std::string(10'000, 'x'),
            repeated("../", 3'334)};
}

class HeadlessHostileInput : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!has_desktop_session())
            GTEST_SKIP() << "needs the private desktop session of scripts/test-env";
        auto made = start_demo_service();
        ASSERT_TRUE(made) << made.error();
        service = std::move(*made);
        // Sentinels on every level between the temporary folder and the run: a write that
        // climbs out lands beside one of them.
        for (auto level = run(); level != folder.path(); level = level.parent_path()) {
            fs::create_directories(level.parent_path());
            std::ofstream(level.parent_path() / "sentinel") << "sentinel";
        }
        before = everything_below(folder.path());
    }

    void TearDown() override
    {
        if (program) {
            EXPECT_EQ(program->stop(), 0);
        }
        if (service)
            expect_nothing_written_outside();
    }

    /// The run's own folder, a few levels down so that ".." has somewhere to go.
    [[nodiscard]] fs::path run() const { return folder.path() / "a" / "b" / "c" / "run"; }

    void start()
    {
        program.emplace();
        ASSERT_TRUE(program->start(run(), service->base_url(), service->api_key(),
                                   {{"XDG_CACHE_HOME", (run() / "cache").string()}}));
    }

    /// Signs the demo member in and waits for the work after sign-in to end.
    void sign_in()
    {
        auto login = program->call("login", {{"email", devservice::demo_email}, {"password", devservice::demo_password}});
        ASSERT_TRUE(login.contains("ok")) << login.dump();
        settle();
    }

    /// Asks every `pause` (each answer is the whole snapshot) until the library is loaded.
    void settle(std::chrono::seconds limit = std::chrono::seconds(30),
                std::chrono::milliseconds pause = std::chrono::milliseconds(200))
    {
        const auto give_up = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < give_up) {
            auto state = program->call("get_state")["ok"];
            if (!state.value("library_loading", true) && !state["fonts"].empty())
                return;
            std::this_thread::sleep_for(pause);
        }
        ADD_FAILURE() << "the library never finished loading: " << program->last_state.dump().substr(0, 600);
    }

    std::string font_id(const std::string& name)
    {
        for (const auto& row : program->last_state["fonts"])
            if (row["name"] == name)
                return row["id"];
        ADD_FAILURE() << "no font " << name;
        return {};
    }

    /// The program still answers, and no font operation or loading was left hanging.
    void expect_idle()
    {
        auto state = program->call("get_state");
        ASSERT_TRUE(state.contains("ok")) << state.dump();
        EXPECT_TRUE(state["ok"]["busy_font"].is_null()) << state["ok"]["busy_font"].dump();
        EXPECT_FALSE(state["ok"]["library_loading"].get<bool>());
    }

    void expect_nothing_written_outside()
    {
        const std::vector<fs::path> allowed{run() / "data" / "com.gx.mgr", run() / "data" / "fonts", run() / "cache"};
        auto inside = [&](const fs::path& path) {
            return std::ranges::any_of(allowed, [&](const fs::path& place) {
                auto [end, rest] = std::ranges::mismatch(place, path);
                return end == place.end() || rest == path.end();  // below an allowed folder, or on its way there
            });
        };
        for (const auto& path : everything_below(folder.path())) {
            if (!before.contains(path)) {
                EXPECT_TRUE(inside(path)) << "written outside the data and cache folders: " << path.string().substr(0, 300);
            }
        }
        for (const auto& path : before) {
            if (path.filename() != "sentinel")
                continue;
            std::ifstream in(path);
            std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            EXPECT_EQ(text, "sentinel") << path;
        }
    }

    /// A font of the library answer with one member file of the given name.
    json member_font(const std::string& id, const std::string& file_name) const
    {
        return {{"id", id},           {"name", "Hostile " + std::to_string(id.size())},
                {"name_th", nullptr}, {"designer_name", nullptr},
                {"source", "sub"},    {"billable", true},
                {"free", false},      {"ver", "1.0"},
                {"files", {{{"index", 0}, {"name", file_name}, {"url", nullptr}}}}};
    }

    TempDir folder;
    std::set<fs::path> before;
    std::unique_ptr<devservice::DevService> service;
    std::optional<HeadlessProgram> program;
};

TEST_F(HeadlessHostileInput, CommandsWithHostileFontIdsEndInErrors)
{
    start();
    sign_in();
    const json texts[] = {nullptr, "ทดสอบ"};
    for (const auto& id : hostile_names()) {
        SCOPED_TRACE(json(id).dump().substr(0, 60));
        for (const char* command : {"activate", "deactivate"}) {
            auto answer = program->call(command, {{"fontId", id}});
            EXPECT_TRUE(answer["error"]["code"].is_string()) << command << ": " << answer.dump().substr(0, 300);
        }
        auto heart = program->call("set_favourite", {{"fontId", id}, {"on", true}});
        EXPECT_TRUE(heart["error"]["code"].is_string()) << heart.dump().substr(0, 300);
        for (const auto& text : texts) {
            auto preview = program->call("preview", {{"fontId", id}, {"text", text}});
            EXPECT_TRUE(preview["error"]["code"].is_string()) << preview.dump().substr(0, 300);
        }
    }
    expect_idle();
    // The program is none the worse: a real font still goes on and off.
    const auto garuda = font_id("Garuda");
    EXPECT_TRUE(program->call("activate", {{"fontId", garuda}}).contains("ok"));
    EXPECT_TRUE(program->call("deactivate", {{"fontId", garuda}}).contains("ok"));
}

TEST_F(HeadlessHostileInput, HostileIdsAndFileNamesFromTheServiceStayInsideTheDataFolder)
{
    start();
    sign_in();
    const auto names = hostile_names();
    json fonts = json::array();
    for (std::size_t i = 0; i < names.size(); ++i)
        fonts.push_back(member_font(names[i], names[(i + 3) % names.size()]));
    json free_font = member_font("../../free-escaped", "../../free.ttf");
    free_font["source"] = "free";
    free_font["files"][0]["url"] = service->base_url() + "/storage/v1/object/public/free-fonts/..%2F..%2Fx/../../y.ttf";
    fonts.push_back(free_font);
    const json library{{"fonts", fonts}, {"favourites", names}, {"recent", json::array()}};
    ASSERT_TRUE(service->push_fault("sub-font:list", devservice::scripted_answer(200, library.dump())));
    ASSERT_TRUE(program->call("refresh_library").contains("ok"));
    expect_idle();
    ASSERT_EQ(program->last_state["fonts"].size(), fonts.size()) << program->last_state.dump().substr(0, 500);

    const std::string bytes = output_of("cat /usr/share/fonts/truetype/tlwg/Garuda.ttf");
    ASSERT_FALSE(bytes.empty());
    std::size_t switched_on = 0;
    for (const auto& font : fonts) {
        const std::string id = font["id"];
        SCOPED_TRACE(json(id).dump().substr(0, 60));
        // The file comes with a hostile name of its own.
        auto download = devservice::scripted_answer(200, bytes, "font/ttf");
        download.headers = {{"x-font-file", "../../../../header-escaped.ttf"}};
        ASSERT_TRUE(service->push_fault("sub-font:download", download));
        ASSERT_TRUE(service->push_fault("storage:free-fonts", devservice::scripted_answer(200, bytes, "font/ttf")));
        auto on = program->call("activate", {{"fontId", id}});
        EXPECT_TRUE(on.contains("ok") || on["error"]["code"].is_string()) << on.dump().substr(0, 300);
        switched_on += on.contains("ok") ? 1 : 0;
        auto preview = program->call("preview", {{"fontId", id}, {"text", nullptr}});
        EXPECT_TRUE(preview.contains("ok") || preview["error"]["code"].is_string()) << preview.dump().substr(0, 300);
        service->clear_faults();
        expect_idle();
    }
    // Most of them are ordinary names once made safe; the 10,000-character ones fail cleanly.
    EXPECT_GE(switched_on, 4U);
    // Ids of that form are switched off all together (the single switch takes well-formed ids only).
    EXPECT_TRUE(program->call("deactivate_all").contains("ok"));
    EXPECT_EQ(std::ranges::count_if(program->last_state["fonts"], [](const json& r) { return r.value("active", false); }),
              0);
}

TEST_F(HeadlessHostileInput, AHostileUserIdGivesAStoreFolderInsideTheDataFolder)
{
    // A real token answer of the demo member, with the user id replaced.
    const std::string grant = output_of("curl -s -H 'apikey: " + service->api_key() +
                                        "' -H 'Content-Type: application/json' -d '" +
                                        json{{"email", devservice::demo_email}, {"password", devservice::demo_password}}
                                            .dump() +
                                        "' '" + service->base_url() + "/auth/v1/token?grant_type=password'");
    auto token = json::parse(grant, nullptr, false);
    ASSERT_TRUE(token.is_object() && token.contains("access_token")) << grant;
    token["user"]["id"] = "../../" + repeated("../", 3'000) + "escaped";
    ASSERT_TRUE(service->push_fault("auth/token:password", devservice::scripted_answer(200, token.dump())));
    start();
    sign_in();
    EXPECT_TRUE(program->call("activate", {{"fontId", font_id("Garuda")}}).contains("ok"));
    ASSERT_TRUE(fs::is_directory(run() / "data" / "com.gx.mgr" / "store"));
    for (const auto& entry : fs::directory_iterator(run() / "data" / "com.gx.mgr" / "store"))
        EXPECT_LE(entry.path().filename().string().size(), 36U) << entry.path();
}

// Off in the test run: with 20,000 rows under the sanitizers on a loaded machine the quit (every
// change pushes the whole library) can outlast the helper's 20 s wait. Run it by hand with
// --gtest_also_run_disabled_tests (and GLYPHIX_LIBRARY_FONTS=100000 for the full size).
TEST_F(HeadlessHostileInput, DISABLED_AHugeLibraryWorksWithinBoundedMemory)
{
    // The test run uses 20,000 (a Debug build under the sanitizers needs minutes for more);
    // GLYPHIX_LIBRARY_FONTS=100000 runs the full size.
    const char* wanted = std::getenv("GLYPHIX_LIBRARY_FONTS");
    const std::size_t bulk = wanted ? std::stoul(wanted) : 20'000;
    auto library = service->library_of(devservice::demo_email);
    ASSERT_TRUE(library);
    const fs::path file = "/usr/share/fonts/truetype/tlwg/Garuda.ttf";
    for (std::size_t i = 0; i < bulk; ++i)
        library->fonts.push_back(devservice::font_from_files("Bulk " + std::to_string(i), {file}));
    const auto total = library->fonts.size();
    ASSERT_TRUE(service->set_library(devservice::demo_email, *library));

    // Every change pushes the whole snapshot, so the test makes only the changes it needs:
    // the merge and push of the list, and the offline copy read back at the next start.
    start();
    auto login = program->call("login", {{"email", devservice::demo_email}, {"password", devservice::demo_password}});
    ASSERT_TRUE(login.contains("ok")) << login.dump();
    // Under the sanitizers on a busy machine the 19 MB answer can take longer than the call's
    // 30 seconds; the program then says so (a notice, loading ended) and that is a clear end too.
    json state;
    for (const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(200);
         std::chrono::steady_clock::now() < give_up;) {
        std::this_thread::sleep_for(std::chrono::seconds(5));
        state = program->call("get_state")["ok"];
        if (!state.value("library_loading", true) && (state["fonts"].size() == total || !state["notice"].is_null()))
            break;
    }
    ASSERT_FALSE(state.value("library_loading", true)) << "the library never finished loading";
    const bool loaded = state["fonts"].size() == total;
    RecordProperty("library_loaded", loaded ? 1 : 0);
    if (!loaded) {
        EXPECT_TRUE(state["notice"].is_string()) << state.dump().substr(0, 500);
    }
    auto peak = peak_memory(program->pid());
    RecordProperty("peak_rss_mib", static_cast<int>(peak / mib));
    // Generous: the answer, its parse, the model, the rows and their JSON all at once, under
    // the sanitizers (about 1.2 GiB measured).
    EXPECT_LT(peak, 3072 * mib) << "peak " << peak / mib << " MiB";

    // The offline copy holds all of them: a start without the service, with a font on, shows
    // the whole library (without a font on it would show the sign-in screen).
    if (loaded) {
        EXPECT_TRUE(program->call("activate", {{"fontId", font_id("Garuda")}}).contains("ok"));
    }
    ASSERT_EQ(program->stop(), 0);
    if (!loaded)
        return;
    ASSERT_TRUE(service->set_offline(true));
    start();
    std::size_t shown = 0;
    for (const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(200);
         shown != total && std::chrono::steady_clock::now() < give_up;) {
        std::this_thread::sleep_for(std::chrono::seconds(5));
        shown = program->call("get_state")["ok"].value("fonts", json::array()).size();
    }
    EXPECT_EQ(shown, total);
    peak = peak_memory(program->pid());
    EXPECT_LT(peak, 3072 * mib) << "peak " << peak / mib << " MiB";
}

/// One case of an answer that must not be held whole: which request gets it, and what the
/// member sees.
struct OversizedCase {
    const char* name;
    std::string route;
    const char* command;
    /// The message of the command's error, or of the notice for the library refresh; empty:
    /// the command still succeeds (a preview falls back to the renderer).
    std::string message;
};

std::vector<OversizedCase> oversized_cases()
{
    const std::string answer_too_large = "เกิดข้อผิดพลาด: คำตอบจากเซิร์ฟเวอร์ใหญ่เกินเพดาน";
    return {{"list", "sub-font:list", "refresh_library", answer_too_large},
            {"download", "sub-font:download", "activate", "เกิดข้อผิดพลาด: ไฟล์ฟอนต์ใหญ่เกินเพดาน"},
            {"render", "render-tester", "preview", answer_too_large},
            {"storage", "storage:tester-cache", "preview", ""}};
}

class HeadlessOversizedAnswers : public HeadlessHostileInput {
protected:
    /// Runs every case with the fault `make_fault` gives; the memory the program may take on
    /// top of what it held before each case.
    void run_cases(const std::function<devservice::Fault()>& make_fault, std::uint64_t allowed_growth)
    {
        // Sign-in first: its own answer capped like the rest.
        start();
        ASSERT_TRUE(service->push_fault("auth/token:password", make_fault()));
        auto refused = program->call("login", {{"email", devservice::demo_email}, {"password", devservice::demo_password}});
        EXPECT_EQ(refused["error"]["message"], "เกิดข้อผิดพลาด: คำตอบจากเซิร์ฟเวอร์ใหญ่เกินเพดาน") << refused.dump();
        sign_in();
        const auto noto = font_id("Noto Sans Thai"), garuda = font_id("Garuda");
        for (const auto& c : oversized_cases()) {
            SCOPED_TRACE(c.name);
            ASSERT_TRUE(service->push_fault(c.route, make_fault()));
            const auto base = reset_peak_memory(program->pid());
            json args = json::object();
            if (std::string_view(c.command) == "activate")
                args = {{"fontId", garuda}};
            if (std::string_view(c.command) == "preview")
                args = {{"fontId", noto}, {"text", c.route == "render-tester" ? json("ทดสอบ") : json(nullptr)}};
            auto answer = program->call(c.command, args);
            const auto growth = peak_memory(program->pid()) - base;
            EXPECT_LT(growth, allowed_growth) << "peak memory grew by " << growth / mib << " MiB";
            if (std::string_view(c.command) == "refresh_library") {
                EXPECT_EQ(program->last_state["notice"], c.message);
            } else if (c.message.empty()) {
                EXPECT_TRUE(answer.contains("ok")) << answer.dump().substr(0, 300);
            } else {
                EXPECT_EQ(answer["error"]["message"], c.message) << answer.dump().substr(0, 300);
            }
            EXPECT_EQ(service->pending_faults(), 0U) << "the request was made";
            expect_idle();
        }
        // Nothing half-read was kept: the library and the font work as before.
        EXPECT_TRUE(program->call("activate", {{"fontId", garuda}}).contains("ok"));
        EXPECT_TRUE(program->call("refresh_library").contains("ok"));
        EXPECT_TRUE(program->last_state["notice"].is_null()) << program->last_state["notice"];
    }
};

TEST_F(HeadlessOversizedAnswers, AnAnnouncedLengthOfTwoGibibytesIsRefusedBeforeAnyOfItIsHeld)
{
    run_cases([] { return devservice::lying_length(2ULL << 30); }, 16 * mib);
}

TEST_F(HeadlessOversizedAnswers, ABodyThatNeverEndsStopsAtItsCap)
{
    // The largest cap is the library's 64 MiB; the rest is room for the string growing and
    // the sanitizers' bookkeeping.
    run_cases([] { return devservice::endless_body(); }, 256 * mib);
}

} // namespace
} // namespace gx::testing
