// The usage event queue: how long recording one event takes until it is committed to the
// database file (goal: median at most 1 ms on this disk), and how fast the queue is
// delivered to the stand-in service on loopback (goal: at least 500 events/s).

#include "auth/auth_client.h"
#include "bench_app.h"
#include "queue/event_queue.h"
#include "queue/flush_queue.h"
#include "session/session_store.h"

#include <benchmark/benchmark.h>
#include <devservice/dev_service.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace {

using namespace gx;
using bench::BenchApp;
using Clock = std::chrono::steady_clock;

nlohmann::json heartbeat_body(std::int64_t seq)
{
    return {{"action", "heartbeat"}, {"font_ids", {"0f9c2b6e-1d2a-4c3b-9e8f-7a6b5c4d3e2f"}}, {"seq", seq}};
}

/// The fraction `q` of the sorted figures.
double quantile(std::vector<double> values, double q)
{
    if (values.empty())
        return 0;
    std::ranges::sort(values);
    return values[static_cast<std::size_t>(q * static_cast<double>(values.size() - 1))];
}

/// One event written and committed, as the program records it (the lock taken, one transaction).
void enqueue_commit(benchmark::State& state)
{
    BenchApp bench;
    std::vector<double> ms;
    std::int64_t seq = 0;
    for (auto _ : state) {
        ++seq;
        const auto started = Clock::now();
        auto id = queue::enqueue(*bench.app->state.db().lock(), "bench-user", "heartbeat", heartbeat_body(seq), 0,
                                 1'700'000'000 + seq);
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - started).count());
        if (!id) {
            state.SkipWithError("the event was not recorded");
            break;
        }
    }
    state.counters["p50_ms"] = quantile(ms, 0.5);
    state.counters["p99_ms"] = quantile(ms, 0.99);
}
BENCHMARK(enqueue_commit)->Unit(benchmark::kMicrosecond)->UseRealTime();

/// A queue of 200 events of the signed-in member delivered to the stand-in, one request each.
void deliver_to_service(benchmark::State& state)
{
    constexpr int batch = 200;
    constexpr const char* email = "bench@glyphix.test";
    constexpr const char* password = "bench password";
    auto service = devservice::DevService::create({});
    if (!service || !(*service)->add_account({email, password, devservice::Confirmed::Yes, {}})) {
        state.SkipWithError("the stand-in service did not start");
        return;
    }
    BenchApp bench(app::Settings{(*service)->base_url(), (*service)->api_key(), "https://web.example"});
    auto session = auth::auth_client(*bench.app).password_grant(email, password, {});
    if (!session || !session::store_session(*bench.app, *session)) {
        state.SkipWithError("the member could not sign in");
        return;
    }
    std::int64_t seq = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < batch; ++i) {
            ++seq;
            (void)queue::enqueue(*bench.app->state.db().lock(), session->user_id, "heartbeat", heartbeat_body(seq), 0,
                                 bench.clock.now_unix());
        }
        state.ResumeTiming();
        if (queue::flush_queue(*bench.app, {}) != queue::FlushOutcome::Finished) {
            state.SkipWithError("delivery stopped early");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * batch);
    if ((*service)->usage_events().size() != static_cast<std::size_t>(state.iterations() * batch))
        state.SkipWithError("the service did not receive every event");
}
BENCHMARK(deliver_to_service)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

} // namespace
