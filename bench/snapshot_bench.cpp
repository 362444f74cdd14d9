// Every push serialises the whole snapshot, library rows included; this measures what
// that costs for libraries of realistic and extreme size.

#include "state/app_state.h"
#include "state/snapshot.h"

#include <benchmark/benchmark.h>

namespace {

// Builds the same rows for a given count on each call, so runs of one size serialise equal
// content.
gx::state::StateSnapshot snapshot_with(std::size_t fonts)
{
    gx::state::StateSnapshot snapshot;
    snapshot.screen = gx::state::Screen::Library;
    snapshot.email = "member@glyphix.test";
    for (std::size_t i = 0; i < fonts; ++i) {
        gx::state::FontEntry entry;
        // Starting at 100000000000 keeps the last group at twelve digits, as in a UUID: i = 42
        // gives 100000000042.
        entry.id = "00000000-0000-4000-8000-" + std::to_string(100000000000 + i);
        entry.name = "Font " + std::to_string(i);
        entry.name_th = "ฟอนต์ทดสอบ " + std::to_string(i);
        entry.designer_name = "นักออกแบบ";
        entry.file_count = 4;
        // Rows 0, 3, 6 and so on count as recent, which makes 34 of 100; only these get a
        // last_used time.
        entry.recent = i % 3 == 0;
        if (entry.recent)
            entry.last_used = 1700000000 + static_cast<std::int64_t>(i);
        snapshot.fonts.push_back(std::move(entry));
    }
    return snapshot;
}

// The snapshot is built once before the loop, so the timing covers turning it into text and not
// filling the rows.
void serialise_snapshot(benchmark::State& state)
{
    auto snapshot = snapshot_with(static_cast<std::size_t>(state.range(0)));
    std::size_t bytes = 0;
    for (auto _ : state) {
        auto text = gx::state::to_json_text(snapshot);
        // The snapshot does not change between iterations, so the size of the last text stands for
        // them all.
        bytes = text.size();
        benchmark::DoNotOptimize(text);
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(serialise_snapshot)->Arg(100)->Arg(1000)->Arg(5000);

void push_state(benchmark::State& state)
{
    gx::state::AppHandleState handle;
    // The rows are in place before the emitter is set, so `received` counts nothing from this
    // set-up.
    handle.with([&](gx::state::HandleData& data) { data.snapshot = snapshot_with(static_cast<std::size_t>(state.range(0))); });
    std::size_t received = 0;
    // The emitter only adds up sizes, which keeps the receiving side's share of the measured time
    // small.
    handle.set_emitter([&](const std::string& json) { received += json.size(); });
    for (auto _ : state)
        handle.push_state();
    benchmark::DoNotOptimize(received);
}
BENCHMARK(push_state)->Arg(1000)->Arg(5000);

} // namespace
