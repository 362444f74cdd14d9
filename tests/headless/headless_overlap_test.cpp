// Work that outlives its moment, through `glyphix --headless` and the stand-in: each
// operation runs with an answer held back while a transition happens beside it. After it
// settles a fresh fc-list, the database and the stand-in's usage events must agree: no
// font of the program registered that is not recorded on and none recorded on that is
// not registered (while a member is signed in), no event under a member who did not
// cause it, no start of use after the end the transition recorded, nothing recorded off
// by a quit.

#include "db/connection.h"
#include "fonts/fc_list.h"
#include "headless/headless_child_test.h"

#include <devservice/dev_service.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <set>
#include <thread>

namespace gx {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

constexpr const char* other_email = "other@glyphix.test";

enum class Operation { SwitchOn, Refresh, RestoreAfterSignIn, RestoreAtStart, StatusCheck };
enum class Transition { SignOut, SessionExpiry, OtherMember, Outdated, SwitchOff, Quit };

struct Cell {
    Operation operation;
    Transition transition;
};

std::string name_of(Operation operation)
{
    switch (operation) {
    case Operation::SwitchOn:
        return "SwitchOn";
    case Operation::Refresh:
        return "Refresh";
    case Operation::RestoreAfterSignIn:
        return "RestoreAfterSignIn";
    case Operation::RestoreAtStart:
        return "RestoreAtStart";
    case Operation::StatusCheck:
        return "StatusCheck";
    }
    return "";
}

std::string name_of(Transition transition)
{
    switch (transition) {
    case Transition::SignOut:
        return "SignOut";
    case Transition::SessionExpiry:
        return "SessionExpiry";
    case Transition::Outdated:
        return "Outdated";
    case Transition::OtherMember:
        return "OtherMember";
    case Transition::SwitchOff:
        return "SwitchOff";
    case Transition::Quit:
        return "Quit";
    }
    return "";
}

/// The reason of the "session_end" a transition records.
std::string end_reason(Transition transition)
{
    switch (transition) {
    case Transition::SignOut:
    case Transition::SessionExpiry:
    case Transition::OtherMember:
        return "signout";
    case Transition::Outdated:
        return "outdated";
    case Transition::SwitchOff:
        return "deactivate";
    case Transition::Quit:
        return "quit";
    }
    return "";
}

class HeadlessOverlap : public testing::HeadlessChildTest, public ::testing::WithParamInterface<Cell> {
protected:
    void SetUp() override
    {
        HeadlessChildTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        auto other = service->add_account(
            {other_email, std::string(devservice::demo_password), devservice::Confirmed::Yes, {}});
        ASSERT_TRUE(other) << other.error();
        other_id = other->user_id;
        auto library = service->library_of(devservice::demo_email);
        ASSERT_TRUE(library);
        ASSERT_TRUE(service->set_library(other_email, *library));
        for (const auto& font : library->fonts)
            names[font.id] = font.name;
    }

    void TearDown() override { quit(); }

    std::optional<int> quit()
    {
        if (!child)
            return std::nullopt;
        child->close_input();
        while (child->read_line(20s)) {
        }
        auto code = child->wait(20s);
        child.reset();
        return code;
    }

    /// Reads until every command sent so far has its answer.
    void read_all_answers()
    {
        read_until([&](const json&) { return static_cast<int>(answered.size()) == next_id - 1; });
    }

    void sign_in(std::string_view email)
    {
        auto answer = call("login", {{"email", std::string(email)}, {"password", devservice::demo_password}});
        ASSERT_TRUE(answer.contains("ok")) << answer.dump();
    }

    /// Switches a font on, trying again while the restore after a sign-in holds the slot.
    void switch_on(const std::string& id)
    {
        for (int attempt = 0; attempt < 300; ++attempt) {
            auto answer = call("activate", {{"fontId", id}});
            if (answer.contains("ok"))
                return;
            ASSERT_EQ(answer["error"].value("code", ""), "busy") << answer.dump();
            std::this_thread::sleep_for(100ms);
        }
        FAIL() << "the slot stayed busy";
    }

    std::string garuda_id() const
    {
        for (const auto& [id, name] : names)
            if (name == "Garuda")
                return id;
        return {};
    }

    void hold(std::string_view route, int answers = 1)
    {
        for (int i = 0; i < answers; ++i)
            ASSERT_TRUE(service->push_fault(route, devservice::delayed_answer(2s)));
    }

    /// Waits until the stand-in received one more request of `path` whose body holds `needle`.
    void wait_for_request(std::string_view needle)
    {
        auto seen = [&] { return requests_holding(needle); };
        const auto before = seen_requests[std::string(needle)];
        const auto give_up = std::chrono::steady_clock::now() + 20s;
        while (seen() <= before && std::chrono::steady_clock::now() < give_up)
            std::this_thread::sleep_for(20ms);
        seen_requests[std::string(needle)] = seen();
        ASSERT_GT(seen_requests[std::string(needle)], before) << "no request with " << needle;
    }
    void note_requests(std::string_view needle) { seen_requests[std::string(needle)] = requests_holding(needle); }

    /// How many requests the stand-in received whose body holds `needle`.
    std::ptrdiff_t requests_holding(std::string_view needle)
    {
        auto all = service->requests();
        return std::ranges::count_if(
            all, [&](const devservice::RecordedRequest& r) { return r.body.find(needle) != std::string::npos; });
    }

    /// The fonts recorded as on and not held back.
    std::set<std::string> recorded_on()
    {
        std::set<std::string> on;
        auto db = db::Connection::open(xdg.data / "com.gx.mgr" / "index.db");
        EXPECT_TRUE(db);
        if (!db)
            return on;
        auto rows = db->query("select font_id from active_fonts where deactivated_at is null and suspended = 0");
        while (rows && rows->step().value_or(false))
            on.insert(rows->column_text(0));
        return on;
    }

    /// The fonts whose family a fresh fc-list shows among the program's files.
    std::set<std::string> listed()
    {
        const auto lines = testing::fc_list_of_program(xdg);
        std::set<std::string> seen;
        for (const auto& [id, name] : names)
            if (lines.find(": " + name) != std::string::npos)
                seen.insert(id);
        return seen;
    }

    /// Whether a fresh fc-list shows exactly the fonts recorded as on, waiting for it to settle.
    bool registrations_match_records()
    {
        for (int i = 0; i < 100; ++i) {
            if (listed() == recorded_on())
                return true;
            std::this_thread::sleep_for(100ms);
        }
        return false;
    }

    std::map<std::string, std::string> names;
    std::map<std::string, std::ptrdiff_t> seen_requests;
    std::string other_id;
};

TEST_P(HeadlessOverlap, TheOperationEndsWithItsMomentAndTheRecordsAgree)
{
    const Cell cell = GetParam();
    start();
    read_until([](const json& line) { return line.contains("event") && line["payload"].value("screen", "") != "loading"; });
    sign_in(devservice::demo_email);
    call("refresh_library");
    const auto garuda = garuda_id();
    ASSERT_FALSE(garuda.empty());

    // The operation, with its answer held back.
    switch (cell.operation) {
    case Operation::SwitchOn:
        note_requests("\"download\"");
        hold("sub-font:download", 8);
        send("activate", {{"fontId", garuda}});
        wait_for_request("\"download\"");
        break;
    case Operation::Refresh:
        note_requests("\"list\"");
        hold("sub-font:list");
        send("refresh_library");
        wait_for_request("\"list\"");
        break;
    case Operation::RestoreAfterSignIn:
        switch_on(garuda);
        ASSERT_TRUE(call("logout").contains("ok"));
        note_requests("\"status\"");
        hold("sub-font:status");
        send("login", {{"email", devservice::demo_email}, {"password", devservice::demo_password}});
        wait_for_request("\"status\"");
        break;
    case Operation::RestoreAtStart:
        switch_on(garuda);
        ASSERT_EQ(quit(), 0);
        note_requests("\"status\"");
        hold("sub-font:status");
        start();
        wait_for_request("\"status\"");
        break;
    case Operation::StatusCheck:
        switch_on(garuda);
        note_requests("\"status\"");
        hold("sub-font:status");
        ASSERT_TRUE(child->write_line(json{{"window", "focus"}}.dump()));
        wait_for_request("\"status\"");
        break;
    }
    if (HasFatalFailure())
        return;
    const auto on_before = recorded_on();
    const auto events_before = service->usage_events().size();

    // The transition, while the answer is held.
    switch (cell.transition) {
    case Transition::SignOut:
        send("logout");
        break;
    case Transition::SessionExpiry:
        // The next call the service refuses finds the saved sign-in refused too; the held
        // answer itself is refused when it comes.
        service->revoke_sessions(devservice::demo_email);
        send("set_favourite", {{"fontId", garuda}, {"on", true}});
        break;
    case Transition::Outdated:
        // The focus check finds the version too old; a held status answer says so itself.
        service->set_status({.app_version = "99.0.0", .app_min_version = "99.0.0"});
        ASSERT_TRUE(child->write_line(json{{"window", "focus"}}.dump()));
        break;
    case Transition::OtherMember:
        ASSERT_TRUE(call("logout").contains("ok"));
        sign_in(other_email);
        break;
    case Transition::SwitchOff:
        send("deactivate", {{"fontId", garuda}});
        break;
    case Transition::Quit:
        ASSERT_EQ(quit(), 0);
        break;
    }

    if (cell.transition == Transition::Quit) {
        EXPECT_EQ(testing::fc_list_of_program(xdg), "") << "a quit takes every font off";
        auto on_after = recorded_on();
        for (const auto& id : on_before)
            EXPECT_TRUE(on_after.contains(id)) << id << " recorded off by a quit";
    } else {
        read_all_answers();
        // Long enough for the held answer to arrive and the operation to end.
        std::this_thread::sleep_for(2500ms);
        read_until([](const json&) { return false; }, 1s);
        if (cell.transition == Transition::SessionExpiry) {
            EXPECT_EQ(last_state.value("screen", ""), "login") << "the session did not end";
        } else if (cell.transition == Transition::Outdated) {
            EXPECT_EQ(last_state.value("screen", ""), "outdated") << "the version was not found too old";
        }
        if (cell.transition == Transition::SignOut || cell.transition == Transition::SessionExpiry ||
            cell.transition == Transition::Outdated)
            EXPECT_EQ(testing::fc_list_of_program(xdg), "") << "signed out or outdated: nothing on the desktop";
        else
            EXPECT_TRUE(registrations_match_records())
                << "registered " << listed().size() << ", recorded on " << recorded_on().size();
        ASSERT_EQ(quit(), 0);
    }

    // Every event, delivered by the quit's delivery at the latest.
    auto events = service->usage_events();
    bool ended = false;
    for (std::size_t i = 0; i < events.size(); ++i) {
        const auto& event = events[i];
        // The other member switches nothing on: only the ends of its own sign-in and run are its.
        if (event.user_id == other_id) {
            EXPECT_EQ(event.action, "session_end") << "use billed to a member who did not cause it";
        }
        const bool names_garuda = event.body.contains("font_ids") &&
                                  std::ranges::find(event.body["font_ids"], json(garuda)) != event.body["font_ids"].end();
        const bool transition_end = i >= events_before && event.action == "session_end" &&
                                    event.body.value("reason", "") == end_reason(cell.transition) &&
                                    (!event.body.contains("font_ids") || names_garuda);
        if (transition_end) {
            ended = true;
        } else if (ended && event.action == "session_start") {
            EXPECT_FALSE(names_garuda) << "a start of use after the end " << name_of(cell.transition) << " recorded";
        }
    }
}

std::vector<Cell> cells()
{
    std::vector<Cell> all;
    for (auto operation : {Operation::SwitchOn, Operation::Refresh, Operation::RestoreAfterSignIn,
                           Operation::RestoreAtStart, Operation::StatusCheck})
        for (auto transition : {Transition::SignOut, Transition::SessionExpiry, Transition::OtherMember,
                                Transition::Outdated, Transition::SwitchOff, Transition::Quit})
            if (!(operation == Operation::Refresh && transition == Transition::SwitchOff))
                all.push_back({operation, transition});
    return all;
}

INSTANTIATE_TEST_SUITE_P(Overlaps, HeadlessOverlap, ::testing::ValuesIn(cells()),
                         [](const ::testing::TestParamInfo<Cell>& param) {
                             return name_of(param.param.transition) + "During" + name_of(param.param.operation);
                         });

} // namespace
} // namespace gx
