// Proof that the desktop sees a font switched on through `glyphix --headless`: a separate
// fc-list process of the same XDG folders lists the program's files while the font is on,
// and not after it is switched off, after quitting or after signing out.

#include "fonts/fc_list.h"
#include "headless/headless_program.h"
#include "support/child_process.h"
#include "support/temp_dir.h"

#include <devservice/dev_service.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <fstream>
#include <thread>

namespace gx {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::ChildProcess;

class HeadlessFonts : public ::testing::Test {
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

    void TearDown() override { quit(); }

    void start()
    {
        auto started = ChildProcess::start(GLYPHIX_BINARY, {"--headless"}, testing::program_environment(xdg, *service));
        ASSERT_TRUE(started);
        child.emplace(std::move(*started));
    }

    void quit()
    {
        if (!child)
            return;
        child->close_input();
        EXPECT_EQ(child->wait(std::chrono::seconds(20)), 0);
        child.reset();
    }

    /// Reads lines until one satisfies `done`; every state seen is kept in `last_state`.
    json read_until(const std::function<bool(const json&)>& done, std::chrono::seconds limit = std::chrono::seconds(30))
    {
        while (auto line = child->read_line(limit)) {
            auto parsed = json::parse(*line, nullptr, false);
            EXPECT_FALSE(parsed.is_discarded()) << *line;
            if (parsed.contains("event"))
                last_state = parsed["payload"];
            if (done(parsed))
                return parsed;
        }
        return json();
    }

    json call(int id, const char* command, json args = json::object())
    {
        EXPECT_TRUE(child->write_line(json{{"id", id}, {"command", command}, {"args", std::move(args)}}.dump()));
        auto answer = read_until([&](const json& line) { return line.value("id", json()) == id; });
        EXPECT_FALSE(answer.is_null()) << "no answer to " << command;
        return answer;
    }

    /// Signs the demo member in and loads the library; false when this build has no library refresh.
    bool sign_in_with_library()
    {
        auto login = call(next_id++, "login", {{"email", devservice::demo_email}, {"password", devservice::demo_password}});
        EXPECT_TRUE(login.contains("ok")) << login.dump();
        call(next_id++, "refresh_library");
        return last_state.contains("fonts") && !last_state["fonts"].empty();
    }

    std::string font_id(const std::string& name)
    {
        for (const auto& row : last_state["fonts"])
            if (row["name"] == name)
                return row["id"];
        ADD_FAILURE() << "no font " << name;
        return {};
    }

    /// Sends a font command; while the restore after a sign-in holds the switch, the answer
    /// is "busy" and the command is tried again, as a member would.
    json command_on(const std::string& command, const std::string& id)
    {
        json answer;
        for (int attempt = 0; attempt < 300; ++attempt) {
            answer = call(next_id++, command.c_str(), {{"fontId", id}});
            if (!answer.contains("error") || answer["error"].value("code", "") != "busy")
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return answer;
    }

    testing::TempDir folder;
    testing::XdgFolders xdg{folder.path()};
    std::unique_ptr<devservice::DevService> service;
    std::optional<ChildProcess> child;
    json last_state;
    int next_id = 1;
};

TEST_F(HeadlessFonts, SwitchingOnAndOffIsSeenByAFreshFcListEachTime)
{
    start();
    ASSERT_TRUE(sign_in_with_library());
    const auto garuda = font_id("Garuda");
    for (int round = 0; round < 4; ++round) {
        auto on = command_on("activate", garuda);
        ASSERT_TRUE(on.contains("ok")) << on.dump();
        auto listed = testing::fc_list_of_program(xdg);
        EXPECT_NE(listed.find("Garuda"), std::string::npos) << "round " << round << ": " << listed;
        auto off = command_on("deactivate", garuda);
        ASSERT_TRUE(off.contains("ok")) << off.dump();
        EXPECT_EQ(testing::fc_list_of_program(xdg), "") << "round " << round;
    }
}

TEST_F(HeadlessFonts, SigningOutAndQuittingTakeTheFontsAwayAndAStartBringsThemBack)
{
    start();
    ASSERT_TRUE(sign_in_with_library());
    const auto garuda = font_id("Garuda"), noto = font_id("Noto Sans Thai");
    ASSERT_TRUE(command_on("activate", garuda).contains("ok"));
    EXPECT_NE(testing::fc_list_of_program(xdg).find("Garuda"), std::string::npos);
    ASSERT_TRUE(call(next_id++, "logout").contains("ok"));
    EXPECT_EQ(testing::fc_list_of_program(xdg), "") << "signed out";

    ASSERT_TRUE(sign_in_with_library());
    for (const auto& id : {garuda, noto}) {
        auto on = command_on("activate", id);
        ASSERT_TRUE(on.contains("ok")) << on.dump();
    }
    auto listed = testing::fc_list_of_program(xdg);
    EXPECT_NE(listed.find("Garuda"), std::string::npos) << listed;
    EXPECT_NE(listed.find("Noto Sans Thai"), std::string::npos) << listed;
    quit();
    EXPECT_EQ(testing::fc_list_of_program(xdg), "") << "quit";

    // Starting again with the saved sign-in brings the fonts that were on back.
    start();
    auto restored = read_until(
        [](const json& line) {
            if (!line.contains("event"))
                return false;
            const auto& rows = line["payload"]["fonts"];
            return std::ranges::count_if(rows, [](const json& row) { return row.value("active", false); }) == 2;
        },
        std::chrono::seconds(15));
    ASSERT_FALSE(restored.is_null()) << "the saved sign-in brings both fonts back on";
    // The rows show what is recorded as on; the restore registers the files one font after
    // the other, so the desktop may see the second a moment later.
    auto both_listed = [&] {
        listed = testing::fc_list_of_program(xdg);
        return listed.find("Garuda") != std::string::npos && listed.find("Noto Sans Thai") != std::string::npos;
    };
    for (int i = 0; i < 150 && !both_listed(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_NE(listed.find("Garuda"), std::string::npos) << listed;
    EXPECT_NE(listed.find("Noto Sans Thai"), std::string::npos) << listed;
}


TEST_F(HeadlessFonts, AFreeFileAboveTwentyMebibytesIsRefusedWithoutBeingHeld)
{
    auto big = folder.path() / "Huge.ttf";
    std::ofstream(big).close();
    fs::resize_file(big, 20'971'520 + 1);
    auto library = service->library_of(devservice::demo_email);
    ASSERT_TRUE(library);
    library->fonts.push_back(devservice::font_from_files("Huge Free", {big}, devservice::FontSource::Free));
    ASSERT_TRUE(service->set_library(devservice::demo_email, *library));

    start();
    ASSERT_TRUE(sign_in_with_library());
    const auto huge = font_id("Huge Free");
    const auto before = testing::peak_memory(child->pid());
    auto refused = command_on("activate", huge);
    EXPECT_EQ(refused["error"]["message"], "เกิดข้อผิดพลาด: ไฟล์ฟอนต์ฟรีใหญ่เกินเพดาน") << refused.dump();
    const auto after = testing::peak_memory(child->pid());
    EXPECT_LT(after - before, 8u << 20) << "peak memory grew from " << before << " to " << after;
    EXPECT_TRUE(last_state["busy_font"].is_null());
    EXPECT_EQ(testing::fc_list_of_program(xdg), "");
}

} // namespace
} // namespace gx
