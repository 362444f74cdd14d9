// `glyphix --headless` with fonts on, killed with SIGKILL at random moments
// (during boot, during a switch-on, during delivery) again and again on the
// same data folder. After each kill the next start must take the dead run's
// fonts off the desktop before it switches them on again, reach a screen, and
// in the end every usage event that was in the queue when a run died reaches
// the service exactly once, under the member who caused it.
// GLYPHIX_CRASH_CYCLES sets the number of kills (default 8).

#include "db/connection.h"
#include "fonts/fc_list.h"
#include "headless/headless_program.h"
#include "support/child_process.h"
#include "support/temp_dir.h"

#include <devservice/dev_service.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <sstream>
#include <thread>
#include <tuple>

namespace gx
{
namespace
{

namespace fs = std::filesystem;
using nlohmann::json;
using testing::ChildProcess;
using namespace std::chrono_literals;

constexpr const char* saved_sign_in_lookup = "secret-tool lookup service com.gx.mgr account refresh_token 2>/dev/null";

int crash_cycles()
{
    const char* text = std::getenv("GLYPHIX_CRASH_CYCLES");
    const int cycles = text ? std::atoi(text) : 0;
    return cycles > 0 ? cycles : 8;
}

/// What identifies a usage event both in the queue and at the service: member,
/// action, the body without its time, and the service time in unix seconds.
using EventKey = std::tuple<std::string, std::string, std::string, std::int64_t>;

std::string screen_of(const json& state)
{
    return state.is_object() ? state.value("screen", "") : "";
}

enum class KillMoment { Boot, SwitchOn, Delivery };

const char* name_of(KillMoment moment)
{
    switch (moment) {
    case KillMoment::Boot: return "boot";
    case KillMoment::SwitchOn: return "switch-on";
    case KillMoment::Delivery: return "delivery";
    }
    return "?";
}

class HeadlessCrash : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!std::getenv("DBUS_SESSION_BUS_ADDRESS"))
            GTEST_SKIP() << "needs the private desktop session of scripts/test-env";
        devservice::Options options;
        options.demo_data = devservice::DemoData::On;
        auto made = devservice::DevService::create(options);
        ASSERT_TRUE(made) << made.error();
        service = std::move(*made);
    }

    void TearDown() override
    {
        if (child) {
            child->kill_now();
            (void)child->wait(5s);
        }
    }

    void start()
    {
        auto started = ChildProcess::start(GLYPHIX_BINARY, {"--headless"}, testing::program_environment(xdg, *service));
        ASSERT_TRUE(started);
        child.emplace(std::move(*started));
        last_state = json();
    }

    std::optional<int> quit()
    {
        child->close_input();
        while (child->read_line(20s)) {
        }
        auto code = child->wait(20s);
        child.reset();
        return code;
    }

    /// A run that was asked to quit may have finished by itself before the kill.
    enum class Quitting { No, Yes };

    void kill_after(std::chrono::milliseconds delay, Quitting quitting = Quitting::No)
    {
        std::cerr << "killing after " << delay.count() << " ms\n";
        std::this_thread::sleep_for(delay);
        child->kill_now();
        const auto code = child->wait(10s);
        if (quitting == Quitting::Yes && code == 0)
            std::cerr << "the run had quit by itself\n";
        else
            EXPECT_EQ(code, 128 + SIGKILL);
        child.reset();
    }

    /// Reads lines until one satisfies `done`; null when the output ends or the
    /// limit passes.
    json read_until(const std::function<bool(const json&)>& done, std::chrono::seconds limit = 30s)
    {
        const auto give_up = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < give_up) {
            auto line = child->read_line(
                std::chrono::duration_cast<std::chrono::milliseconds>(give_up - std::chrono::steady_clock::now()));
            if (!line)
                return json();
            auto parsed = json::parse(*line, nullptr, false);
            EXPECT_FALSE(parsed.is_discarded()) << *line;
            if (parsed.contains("event"))
                last_state = parsed["payload"];
            if (done(parsed))
                return parsed;
        }
        return json();
    }

    json call(const char* command, json args = json::object())
    {
        const int id = next_id++;
        EXPECT_TRUE(child->write_line(json{{"id", id}, {"command", command}, {"args", std::move(args)}}.dump()));
        auto answer = read_until([&](const json& line) { return line.value("id", json()) == id; });
        EXPECT_FALSE(answer.is_null()) << "no answer to " << command;
        return answer;
    }

    /// The first state of the run whose screen is not "loading".
    json first_screen()
    {
        auto line = read_until(
            [](const json& l) { return l.contains("event") && l["payload"].value("screen", "loading") != "loading"; });
        return line.is_null() ? line : line["payload"];
    }

    /// The library with its rows, once the bootstrap stopped loading it.
    json settled_library()
    {
        auto line = read_until([](const json& l) {
            if (!l.contains("event"))
                return false;
            const auto& s = l["payload"];
            return s.value("screen", "") == "library" && !s.value("library_loading", true) && !s["fonts"].empty();
        });
        return line.is_null() ? line : line["payload"];
    }

    /// The refresh grants the service has received so far.
    std::size_t refresh_grants() const
    {
        auto requests = service->requests();
        return static_cast<std::size_t>(std::ranges::count_if(requests, [](const devservice::RecordedRequest& r) {
            return r.path.ends_with("/token") && (r.query.find("refresh_token") != std::string::npos ||
                                                  r.body.find("refresh_token") != std::string::npos);
        }));
    }

    /// Starts with the saved sign-in held back at the service, and looks at the
    /// desktop while it is held: the clean-up has run by then and nothing has
    /// been switched on again yet. Without a saved sign-in the start goes to
    /// "login", which switches nothing on either.
    void start_and_check_clean_up(int cycle)
    {
        const auto grants_before = refresh_grants();
        ASSERT_TRUE(service->push_fault(devservice::route::refresh_grant, devservice::delayed_answer(1500ms)));
        start();
        const auto give_up = std::chrono::steady_clock::now() + 20s;
        bool on_login = false;
        while (refresh_grants() == grants_before && !on_login && std::chrono::steady_clock::now() < give_up) {
            auto line = child->read_line(10ms);
            auto parsed = line ? json::parse(*line, nullptr, false) : json();
            if (parsed.is_object() && parsed.contains("event")) {
                last_state = parsed["payload"];
                on_login = screen_of(last_state) == "login";
            }
        }
        ASSERT_TRUE(on_login || refresh_grants() > grants_before) << "cycle " << cycle << ": the start hangs";
        EXPECT_EQ(testing::fc_list_of_program(xdg), "") << "cycle " << cycle << ": the dead run's fonts are still registered";
    }

    /// Waits for the library; when the start lands on "login" instead (the
    /// sign-in was lost to a kill), signs in again.
    json library_signed_in()
    {
        const auto on_login = [this] { return screen_of(last_state) == "login"; };
        json line;
        if (!on_login())
            line = read_until([](const json& l) {
                if (!l.contains("event"))
                    return false;
                const auto& s = l["payload"];
                return s.value("screen", "") == "login" ||
                       (s.value("screen", "") == "library" && !s.value("library_loading", true) && !s["fonts"].empty());
            });
        if (line.is_null() && !on_login())
            return line;
        if (on_login()) {
            ++sign_ins_lost;
            std::cerr << "signed out after a kill: " << last_state.value("notice", json()).dump() << "\n";
            EXPECT_TRUE(call("login", {{"email", devservice::demo_email}, {"password", devservice::demo_password}})
                            .contains("ok"));
            return settled_library();
        }
        return line["payload"];
    }

    /// Every queued row, by its id (ids are never reused), as its event key.
    std::map<std::int64_t, EventKey> queued_rows() const
    {
        std::map<std::int64_t, EventKey> rows;
        auto db = db::Connection::open(xdg.data / "com.gx.mgr" / "index.db");
        EXPECT_TRUE(db);
        if (!db)
            return rows;
        auto query = db->query("select id, user_id, action, body, at_unix + offset from queue");
        EXPECT_TRUE(query);
        while (query && query->step().value_or(false)) {
            auto body = json::parse(query->column_text(3), nullptr, false);
            rows[query->column_int64(0)] = {query->column_text(1), query->column_text(2), body.dump(),
                                            query->column_int64(4)};
        }
        return rows;
    }

    /// Switches a font that is off on, or, when all are on, one off; does not
    /// wait for the answer.
    void send_switch(std::mt19937& random)
    {
        std::vector<std::string> off, on;
        for (const auto& row : last_state["fonts"])
            (row.value("active", false) ? on : off).push_back(row["id"]);
        const bool switch_on = !off.empty();
        const auto& pool = switch_on ? off : on;
        const auto id = pool[std::uniform_int_distribution<std::size_t>(0, pool.size() - 1)(random)];
        ASSERT_TRUE(child->write_line(json{
            {"id", next_id++},
            {"command", switch_on ? "activate" : "deactivate"},
            {"args", {{"fontId", id}}}}.dump()));
    }

    testing::TempDir folder;
    testing::XdgFolders xdg{folder.path()};
    std::unique_ptr<devservice::DevService> service;
    std::optional<ChildProcess> child;
    json last_state;
    int next_id = 1;
    int sign_ins_lost = 0;
};

TEST_F(HeadlessCrash, EveryKilledRunIsCleanedUpAtTheNextStartAndNoQueuedEventIsLostOrDoubled)
{
    std::mt19937 random(std::random_device{}());
    const auto seed_note = "kill moments drawn at random; cycles " + std::to_string(crash_cycles());
    SCOPED_TRACE(seed_note);

    // The member signs in and switches a font on, then quits as usual.
    start();
    ASSERT_EQ(first_screen().value("screen", ""), "login");
    ASSERT_TRUE(
        call("login", {{"email", devservice::demo_email}, {"password", devservice::demo_password}}).contains("ok"));
    call("refresh_library");
    ASSERT_FALSE(last_state["fonts"].empty());
    send_switch(random);
    read_until([&](const json& l) { return l.value("id", 0) == next_id - 1; });
    ASSERT_EQ(quit(), 0);
    ASSERT_EQ(testing::fc_list_of_program(xdg), "");

    std::map<std::int64_t, EventKey> confirmed; // every row seen in the queue after a run died
    std::uniform_int_distribution<int> pick(0, 2);
    for (int cycle = 0; cycle < crash_cycles(); ++cycle) {
        const auto moment = static_cast<KillMoment>(pick(random));
        SCOPED_TRACE(std::string("cycle ") + std::to_string(cycle) + ", killed during " + name_of(moment));
        std::cerr << "cycle " << cycle << ": kill during " << name_of(moment) << "\n";
        start_and_check_clean_up(cycle);
        if (HasFatalFailure())
            return;
        switch (moment) {
        case KillMoment::Boot:
            // Before, while or just after the held sign-in answers and the bootstrap
            // restores.
            kill_after(std::chrono::milliseconds(std::uniform_int_distribution<int>(0, 2500)(random)));
            break;
        case KillMoment::SwitchOn: {
            auto screen = library_signed_in();
            ASSERT_FALSE(screen.is_null()) << "no library after the start; last state " << last_state.dump();
            send_switch(random);
            kill_after(std::chrono::milliseconds(std::uniform_int_distribution<int>(0, 400)(random)));
            break;
        }
        case KillMoment::Delivery: {
            auto screen = library_signed_in();
            ASSERT_FALSE(screen.is_null()) << "no library after the start; last state " << last_state.dump();
            // The quit queues the session's end and delivers it slowly; the kill
            // lands inside.
            ASSERT_TRUE(service->push_fault("sub-font:session_end", devservice::delayed_answer(600ms)));
            child->close_input();
            kill_after(std::chrono::milliseconds(std::uniform_int_distribution<int>(0, 900)(random)), Quitting::Yes);
            service->clear_faults();
            break;
        }
        }
        service->clear_faults();
        for (auto& [id, key] : queued_rows())
            confirmed.emplace(id, key);
    }

    // A clean run: the dead runs' fonts are taken off, the library comes back,
    // the queue is delivered.
    start_and_check_clean_up(crash_cycles());
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_FALSE(library_signed_in().is_null()) << "no library after the last kill: " << last_state.dump();
    ASSERT_EQ(quit(), 0);
    EXPECT_EQ(testing::fc_list_of_program(xdg), "") << "quit leaves fonts registered";
    // The quit's delivery has a time limit; further clean runs finish what it left.
    for (int run = 0; run < 3 && !queued_rows().empty(); ++run) {
        start();
        EXPECT_FALSE(settled_library().is_null()) << last_state.dump();
        ASSERT_EQ(quit(), 0);
    }
    for (const auto& [id, key] : queued_rows())
        ADD_FAILURE() << "still queued after clean runs: row " << id << " " << std::get<1>(key) << " "
                      << std::get<2>(key) << " at " << std::get<3>(key);

    const auto member = service->account(devservice::demo_email);
    ASSERT_TRUE(member);
    std::map<EventKey, int> queued_count, delivered_count;
    std::size_t lost = 0, duplicated = 0, misattributed = 0;
    for (const auto& [id, key] : confirmed) {
        if (std::get<0>(key) != member->user_id) {
            ++misattributed;
            ADD_FAILURE() << "row " << id << " of someone else";
        }
        ++queued_count[key];
    }
    for (const auto& event : service->usage_events()) {
        if (event.user_id != member->user_id)
            ++misattributed;
        json body = event.body;
        body.erase("at");
        ++delivered_count[{event.user_id, event.action, body.dump(), event.at_unix}];
    }
    // A crash-discovered session end is dated at the dead run's last tick, so several runs killed
    // before their first tick record identical ones; for those only "none lost" is decidable.
    for (const auto& [key, count] : queued_count) {
        const int delivered = delivered_count[key];
        const auto what = std::get<1>(key) + " " + std::get<2>(key) + " at " + std::to_string(std::get<3>(key));
        if (delivered < count) {
            lost += static_cast<std::size_t>(count - delivered);
            ADD_FAILURE() << what << " queued " << count << " times, delivered " << delivered << " times";
        } else if (delivered > count && std::get<1>(key) != "session_end") {
            duplicated += static_cast<std::size_t>(delivered - count);
            ADD_FAILURE() << what << " queued " << count << " times, delivered " << delivered << " times";
        }
    }
    std::istringstream left(testing::fc_list_of_program(xdg));
    const auto registrations_left = std::count(std::istreambuf_iterator<char>(left), {}, '\n');
    EXPECT_EQ(misattributed, 0u);
    // scripts/soak reads this line.
    std::printf("program crash: %d kills, %zu events queued after kills, %zu delivered, lost %zu, duplicated %zu, "
                "misattributed %zu, registrations left %td, starts that lost the saved sign-in %d\n",
                crash_cycles(), confirmed.size(), service->usage_events().size(), lost, duplicated, misattributed,
                registrations_left, sign_ins_lost);
    EXPECT_EQ(sign_ins_lost, 0) << "a kill signed the member out";
}

} // namespace
} // namespace gx
