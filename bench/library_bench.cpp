// What a member waits for in the library: the merge of a freshly received library into
// page rows with the push of the whole snapshot, and a sample preview already on disk.

#include "bench_app.h"
#include "commands/module_entry_points.h"
#include "library/library_cache.h"
#include "library/preview_keys.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>

namespace {

using namespace gx;
using bench::BenchApp;

std::string font_id(std::size_t i)
{
    char id[37];
    std::snprintf(id, sizeof id, "%08zx-0000-4000-8000-%012zx", i, i * 7919);
    return id;
}

/// A library like a member's: a few files per font, some favourites, a service record of
/// recent use for a third of the fonts; and a tenth of the fonts switched on or off here.
library::Library realistic_library(BenchApp& bench, std::size_t fonts)
{
    library::Library library;
    std::mt19937 random(42);
    for (std::size_t i = 0; i < fonts; ++i) {
        library::Font font;
        font.id = font_id(i);
        font.name = "Font " + std::to_string(i);
        font.name_th = "ฟอนต์ทดสอบ " + std::to_string(i);
        font.designer_name = "นักออกแบบ " + std::to_string(i % 40);
        font.ver = "1." + std::to_string(i % 9);
        for (std::int64_t f = 0; f < 4; ++f)
            font.files.push_back({f, "Font" + std::to_string(i) + (f == 0 ? "-Regular.ttf" : "-Bold.ttf"), std::nullopt});
        if (i % 20 == 0)
            library.favourites.push_back(font.id);
        if (i % 3 == 0)
            library.recent.push_back({font.id, "2026-0" + std::to_string(1 + i % 9) + "-1" + std::to_string(i % 10) +
                                                   "T0" + std::to_string(i % 10) + ":30:00.123+07:00"});
        library.fonts.push_back(std::move(font));
    }
    auto db = bench.app->state.db().lock();
    for (std::size_t i = 0; i < fonts; i += 10) {
        const std::int64_t activated = 1'760'000'000 + static_cast<std::int64_t>(random() % 1'000'000);
        const bool still_on = i % 20 == 0;
        (void)db->run("insert into active_fonts (font_id, activated_at, deactivated_at) values (?1, ?2, ?3)",
                      {std::string_view(library.fonts[i].id), activated,
                       still_on ? db::Param(nullptr) : db::Param(activated + 3600)});
    }
    return library;
}

void merge_and_push(benchmark::State& state)
{
    BenchApp bench;
    const auto library = realistic_library(bench, static_cast<std::size_t>(state.range(0)));
    for (auto _ : state)
        library::apply_library(*bench.app, library);
    state.counters["snapshot_bytes"] =
        static_cast<double>(bench.pushed_bytes) / static_cast<double>(std::max<std::int64_t>(1, state.iterations()));
}
BENCHMARK(merge_and_push)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

void cached_sample_preview(benchmark::State& state)
{
    BenchApp bench;
    auto library = realistic_library(bench, 1000);
    const auto& font = library.fonts[500];
    // A rendered sample sentence is a PNG of some tens of kilobytes.
    std::string png("\x89PNG\r\n\x1a\n", 8);
    std::mt19937 random(7);
    while (png.size() < 48 * 1024)
        png.push_back(static_cast<char>(random()));
    const auto file = bench.folder / "previews" /
                      library::preview_cache_file_name(font.id, library::sample_sentence, *font.ver);
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << png;
    const std::string id = font.id;
    library::apply_library(*bench.app, std::move(library));

    const runtime::CancelToken never;
    std::size_t bytes = 0;
    for (auto _ : state) {
        auto address = library::preview(*bench.app, id, std::nullopt, std::nullopt, never);
        if (!address) {
            state.SkipWithError("the cached preview was not served");
            break;
        }
        bytes = address->size();
        benchmark::DoNotOptimize(address);
    }
    state.counters["data_url_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(cached_sample_preview)->Unit(benchmark::kMicrosecond);

} // namespace
