// `glyphix --headless` with fonts on, quit in order (end of input, or the window's exit)
// at random moments: during start-up, during the restore, during a switch-on, during the
// quit's delivery. A quit never switches a font off: every font recorded as on before a
// run is still recorded as on after it, and nothing stays on the desktop.
// GLYPHIX_QUIT_CYCLES sets the number of quits (default 6).

#include "db/connection.h"
#include "fonts/fc_list.h"
#include "headless/headless_child_test.h"

#include <devservice/dev_service.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <random>
#include <set>
#include <sstream>
#include <thread>

namespace gx {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

int quit_cycles()
{
    const char* text = std::getenv("GLYPHIX_QUIT_CYCLES");
    const int cycles = text ? std::atoi(text) : 0;
    return cycles > 0 ? cycles : 6;
}

enum class QuitMoment { StartUp, Restore, SwitchOn, Delivery };

const char* name_of(QuitMoment moment)
{
    switch (moment) {
    case QuitMoment::StartUp:
        return "start-up";
    case QuitMoment::Restore:
        return "restore";
    case QuitMoment::SwitchOn:
        return "switch-on";
    case QuitMoment::Delivery:
        return "delivery";
    }
    return "?";
}

class HeadlessQuit : public testing::HeadlessChildTest {
protected:
    void TearDown() override
    {
        if (child) {
            child->kill_now();
            (void)child->wait(5s);
        }
    }

    /// Quits in order, one of the two ways a desktop ends the headless program.
    void quit_now(std::mt19937& random)
    {
        if (std::uniform_int_distribution<int>(0, 1)(random) == 0)
            (void)child->write_line(json{{"window", "exit"}}.dump());
        else
            child->close_input();
        while (child->read_line(20s)) {
        }
        EXPECT_EQ(child->wait(20s), 0);
        child.reset();
    }

    /// The library screen with its rows, once the start showed it.
    bool library_shown()
    {
        return !read_until([](const json& l) {
                    return l.contains("event") && l["payload"].value("screen", "") == "library" &&
                           !l["payload"]["fonts"].empty();
                }).is_null();
    }

    std::set<std::string> recorded_on()
    {
        std::set<std::string> on;
        auto db = db::Connection::open(xdg.data / "com.gx.mgr" / "index.db");
        EXPECT_TRUE(db);
        if (!db)
            return on;
        auto rows = db->query("select font_id from active_fonts where deactivated_at is null");
        while (rows && rows->step().value_or(false))
            on.insert(rows->column_text(0));
        return on;
    }

    std::size_t registrations_left()
    {
        std::istringstream left(testing::fc_list_of_program(xdg));
        return static_cast<std::size_t>(std::count(std::istreambuf_iterator<char>(left), {}, '\n'));
    }

};

TEST_F(HeadlessQuit, AQuitAtAnyMomentKeepsEveryFontRecordedOnAndLeavesNoneRegistered)
{
    std::mt19937 random(std::random_device{}());
    start();
    ASSERT_TRUE(call("login", {{"email", devservice::demo_email}, {"password", devservice::demo_password}})
                    .contains("ok"));
    call("refresh_library");
    std::vector<std::string> ids;
    for (const auto& row : last_state["fonts"])
        ids.push_back(row["id"]);
    ASSERT_GE(ids.size(), 3u);
    // Most fonts on; one kept off for the switch-ons of the cycles.
    for (std::size_t i = 0; i + 1 < ids.size(); ++i) {
        for (int attempt = 0; attempt < 300; ++attempt) {
            auto answer = call("activate", {{"fontId", ids[i]}});
            if (!answer.contains("error") || answer["error"].value("code", "") != "busy")
                break;
            std::this_thread::sleep_for(100ms);
        }
    }
    quit_now(random);

    std::size_t lost = 0, left = 0;
    std::uniform_int_distribution<int> pick(0, 3);
    for (int cycle = 0; cycle < quit_cycles(); ++cycle) {
        const auto moment = static_cast<QuitMoment>(pick(random));
        SCOPED_TRACE(std::string("cycle ") + std::to_string(cycle) + ", quit during " + name_of(moment));
        const auto before = recorded_on();
        start();
        switch (moment) {
        case QuitMoment::StartUp:
            std::this_thread::sleep_for(std::chrono::milliseconds(std::uniform_int_distribution<int>(0, 1500)(random)));
            break;
        case QuitMoment::Restore:
            // The restore follows the status answer; the quit lands around it.
            ASSERT_TRUE(library_shown()) << last_state.dump();
            std::this_thread::sleep_for(std::chrono::milliseconds(std::uniform_int_distribution<int>(0, 50)(random)));
            break;
        case QuitMoment::SwitchOn:
            ASSERT_TRUE(library_shown()) << last_state.dump();
            ASSERT_TRUE(child->write_line(
                json{{"id", next_id++}, {"command", "activate"}, {"args", {{"fontId", ids.back()}}}}.dump()));
            std::this_thread::sleep_for(std::chrono::milliseconds(std::uniform_int_distribution<int>(0, 400)(random)));
            break;
        case QuitMoment::Delivery:
            ASSERT_TRUE(library_shown()) << last_state.dump();
            ASSERT_TRUE(service->push_fault("sub-font:session_end", devservice::delayed_answer(600ms)));
            break;
        }
        quit_now(random);
        service->clear_faults();
        const auto after = recorded_on();
        for (const auto& id : before)
            if (!after.contains(id)) {
                ++lost;
                ADD_FAILURE() << id << " recorded off by a quit";
            }
        const auto registered = registrations_left();
        left += registered;
        EXPECT_EQ(registered, 0u) << "fonts left on the desktop after the quit";
    }
    // scripts/soak reads this line.
    std::printf("orderly quit: %d quits, fonts lost %zu, registrations left %zu\n", quit_cycles(), lost, left);
}

} // namespace
} // namespace gx
