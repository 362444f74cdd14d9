// Switching on a 16-file member font from the stand-in service on loopback, with real
// fontconfig in XDG folders of the benchmark's own, against the raw floor of the same
// run: the same 16 bodies fetched with 8 parallel transfers and written to disk, plus one
// fc-list. Both end with a fresh fc-list, the proof that the desktop can use the files.
// Goal: the switch-on takes at most 1.15 times the floor. On a busy machine run
//   glyphix_font_bench --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true
// and read the ratio of the medians printed at the end.

#include "api/api_client.h"
#include "app/app.h"
#include "commands/module_entry_points.h"
#include "db/open_database.h"
#include "fonts/download.h"
#include "fonts/font_store.h"
#include "fonts/registration.h"
#include "fonts/fc_list.h"
#include "platform/linux/fontconfig_font_system.h"
#include "platform/memory/memory_credential_store.h"
#include "runtime/clock.h"
#include "support/fake_shell.h"
#include "support/temp_dir.h"

#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <devservice/dev_service.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <map>
#include <thread>

namespace {

namespace fs = std::filesystem;
constexpr const char* email = "bench@glyphix.test";
constexpr const char* password = "bench password";
constexpr std::size_t font_files = 16;

/// One stand-in service, one program state and one member, shared by both measurements.
struct Bench {
    gx::testing::TempDir folder;
    gx::testing::XdgFolders xdg{folder.path()};
    std::unique_ptr<devservice::DevService> service;
    devservice::FontSpec font;
    gx::runtime::SystemClock clock;
    gx::testing::FakeShell shell;
    gx::platform::MemoryCredentialStore credentials;
    std::unique_ptr<gx::platform::FontconfigFontSystem> font_system;
    std::unique_ptr<gx::App> app;
    std::string access_token;

    Bench()
    {
        // The program's own fontconfig calls use the benchmark's folders too.
        setenv("XDG_DATA_HOME", xdg.data.c_str(), 1);
        setenv("XDG_CACHE_HOME", xdg.cache.c_str(), 1);
        service = std::move(*devservice::DevService::create({}));
        (void)service->add_account({email, password, devservice::Confirmed::Yes, {}});
        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator("/usr/share/fonts/truetype/tlwg"))
            if (entry.path().extension() == ".ttf")
                files.push_back(entry.path());
        std::ranges::sort(files);
        files.resize(font_files);
        font = devservice::font_from_files("Bench Family", files);
        font.ver = "1";
        (void)service->set_library(email, {{font}, {}, {}});

        font_system = std::make_unique<gx::platform::FontconfigFontSystem>(xdg.fonts_folder());
        app = std::make_unique<gx::App>(gx::app::Settings{service->base_url(), service->api_key(), "https://web.example"},
                                        clock, shell, credentials, *font_system);
        app->data_folder = xdg.data / "com.gx.mgr";
        app->state.add_database(std::move(*gx::db::open_database(app->data_folder)));
        gx::runtime::CancelToken never;
        if (!gx::session::login(*app, email, password, never))
            std::abort();
        access_token = app->state.auth().get()->access_token;

        gx::library::Library library;
        gx::library::Font entry;
        entry.id = font.id;
        entry.name = font.name;
        entry.ver = font.ver;
        for (const auto& file : font.files)
            entry.files.push_back({file.index, file.name, std::nullopt});
        library.fonts.push_back(entry);
        app->state.library().set(library);
    }

    /// Takes the font off and forgets its stored files, so the next switch-on fetches all 16.
    void forget_font()
    {
        gx::runtime::CancelToken never;
        (void)gx::fonts::deactivate_font(*app, font.id, never);
        std::error_code ignored;
        fs::remove_all(app->data_folder / "store", ignored);
        auto db = app->state.db().lock();
        (void)db->run("delete from vault_files");
    }

    bool listed() const
    {
        return gx::testing::fc_list(xdg).find(font_system->link_folder().string()) != std::string::npos;
    }
};

Bench& bench()
{
    static Bench instance;
    return instance;
}

std::size_t append_body(char* data, std::size_t size, std::size_t count, void* body)
{
    static_cast<std::string*>(body)->append(data, size * count);
    return size * count;
}

/// One "download" with a plain libcurl handle; the body, or empty on failure.
std::string raw_download(CURL* curl, const std::string& url, curl_slist* headers, int index)
{
    std::string body = R"({"action":"download","font_id":")" + bench().font.id + R"(","file_index":)" +
                       std::to_string(index) + "}";
    std::string answer;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, append_body);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer);
    if (curl_easy_perform(curl) != CURLE_OK)
        return {};
    return answer;
}

/// The floor: 16 bodies over 8 parallel transfers, each written to disk, then one fc-list.
void raw_floor(benchmark::State& state)
{
    auto& b = bench();
    const auto floor_folder = b.folder.path() / "floor";
    const std::string url = b.service->base_url() + "/functions/v1/sub-font";
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(floor_folder);
        fs::create_directories(floor_folder);
        state.ResumeTiming();
        std::atomic<int> next{0};
        std::atomic<bool> failed{false};
        std::vector<std::jthread> workers;
        for (int w = 0; w < 8; ++w)
            workers.emplace_back([&] {
                CURL* curl = curl_easy_init();
                curl_slist* headers = nullptr;
                headers = curl_slist_append(headers, ("apikey: " + b.service->api_key()).c_str());
                headers = curl_slist_append(headers, ("Authorization: Bearer " + b.access_token).c_str());
                headers = curl_slist_append(headers, "Content-Type: application/json");
                for (int i = next++; i < static_cast<int>(font_files); i = next++) {
                    auto body = raw_download(curl, url, headers, i);
                    failed = failed || body.empty();
                    std::ofstream(floor_folder / (std::to_string(i) + ".bin"), std::ios::binary) << body;
                }
                curl_slist_free_all(headers);
                curl_easy_cleanup(curl);
            });
        workers.clear();
        benchmark::DoNotOptimize(gx::testing::fc_list(b.xdg));
        if (failed)
            state.SkipWithError("a raw download failed");
    }
}

/// The program: `activate` of the whole font, then the same fc-list, which must list it.
void switch_on(benchmark::State& state)
{
    auto& b = bench();
    gx::runtime::CancelToken never;
    for (auto _ : state) {
        state.PauseTiming();
        b.forget_font();
        state.ResumeTiming();
        auto on = gx::fonts::activate_font(*b.app, b.font.id, never);
        if (!on || !b.listed()) {
            state.SkipWithError(on ? "fc-list does not list the font" : on.error().message.c_str());
            break;
        }
    }
}

/// Where the switch-on's time goes: the fetch of all 16 files into the store, rows included.
void fetch_into_store(benchmark::State& state)
{
    auto& b = bench();
    gx::runtime::CancelToken never;
    std::vector<gx::fonts::FetchItem> items;
    for (const auto& file : b.font.files)
        items.push_back({file.index, file.name});
    const auto key = gx::fonts::user_folder_key(b.app->state.auth().get()->user_id);
    for (auto _ : state) {
        state.PauseTiming();
        b.forget_font();
        state.ResumeTiming();
        std::atomic<std::uint64_t> progress{0};
        if (!gx::fonts::fetch_member_files(*b.app, b.font.id, key, items, b.font.ver,
                                           gx::fonts::FetchMode::Store, progress, never))
            state.SkipWithError("fetch failed");
    }
}

/// ... and the registration of the stored files: working copies and fontconfig.
void register_from_store(benchmark::State& state)
{
    auto& b = bench();
    for (auto _ : state) {
        if (!gx::fonts::register_font(*b.app, b.font.id, gx::library::FontSource::Sub))
            state.SkipWithError("registration failed");
    }
}

BENCHMARK(fetch_into_store)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(register_from_store)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(raw_floor)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(switch_on)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

/// Prints the results as usual, then the ratio of the switch-on to the floor.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        // With repetitions (run them interleaved: the machine's load then weighs on both
        // alike) the median counts; a single run counts as it is.
        for (const auto& run : runs) {
            if (run.error_occurred)
                continue;
            const auto& name = run.run_name.function_name;
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                medians_[name] = run.GetAdjustedRealTime();
            else if (run.run_type == Run::RT_Iteration)
                times_[name] = run.GetAdjustedRealTime();
        }
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        for (const auto& [name, time] : medians_)
            times_[name] = time;
        auto floor = times_.find("raw_floor");
        auto program = times_.find("switch_on");
        if (floor != times_.end() && program != times_.end() && floor->second > 0)
            std::printf("switch-on / floor = %.3f (goal: at most 1.15)\n", program->second / floor->second);
    }

private:
    std::map<std::string, double> times_;
    std::map<std::string, double> medians_;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
