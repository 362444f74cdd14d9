// The window shell in-process with a test page of its own: the bridge's envelopes
// both ways, window.gxSettings before page scripts, "gx:state", the page's security
// policy, and links — clicked through xdotool — opening a stub browser while the page stays.

#include "platform/linux/gtk_shell.h"
#include "platform/linux/page_bridge.h"
#include "platform/linux/opener.h"
#include "support/temp_dir.h"
#include "x11_desktop.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

extern "C" {
GResource* gx_test_page_get_resource(void);
void gx_test_page_register_resource(void);
}

namespace gx {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using platform::ShellReply;

/// The program's side, played by the test: answers a few commands and keeps every report.
class RecordingEvents final : public platform::ShellEvents {
public:
    ~RecordingEvents() override
    {
        for (auto& worker : workers_)
            worker.join();
    }
    std::expected<void, std::string> on_setup() override
    {
        if (at_setup)
            at_setup();
        return {};
    }
    void on_command(const std::string& name, const json& args, platform::Responder respond) override
    {
        if (name == "echo") {
            // Answered from another thread, as a task would.
            workers_.emplace_back([respond, args] { respond(ShellReply::ok(args)); });
        } else if (name == "fail") {
            respond(ShellReply::error({{"code", "network"}, {"message", "ไม่สำเร็จ"}}));
        } else if (name == "report") {
            std::scoped_lock lock(mutex_);
            reports_[args.value("what", "")] = args.value("value", json());
            changed_.notify_all();
            respond(ShellReply::ok(nullptr));
        } else {
            respond(ShellReply::refused("unknown command"));
        }
    }
    platform::CloseDecision on_close_requested() override { return platform::CloseDecision::Allow; }
    void on_focus() override {}
    platform::ExitDecision on_exit_requested() override { return platform::ExitDecision::LetThrough; }
    void on_final_exit() override { final_exit_ = true; }

    std::optional<json> wait_for(const std::string& what, std::chrono::seconds limit = 60s)
    {
        std::unique_lock lock(mutex_);
        if (!changed_.wait_for(lock, limit, [&] { return reports_.contains(what); }))
            return std::nullopt;
        return reports_[what];
    }
    json report(const std::string& what)
    {
        std::scoped_lock lock(mutex_);
        return reports_.contains(what) ? reports_[what] : json("(no report)");
    }
    [[nodiscard]] bool final_exit() const { return final_exit_; }

    /// Runs in setup, before the page is created and loaded.
    std::function<void()> at_setup;

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::map<std::string, json> reports_;
    std::vector<std::thread> workers_;
    bool final_exit_ = false;
};

/// Makes a script that records each address it is given the desktop's default browser.
std::filesystem::path install_stub_browser(const std::filesystem::path& folder)
{
    auto opened = folder / "opened.txt";
    auto stub = folder / "stub-browser";
    std::ofstream(stub) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << opened.string() << "'\n";
    std::filesystem::permissions(stub, std::filesystem::perms::owner_all);

    std::filesystem::path data = std::getenv("XDG_DATA_HOME");
    std::filesystem::path config = std::getenv("XDG_CONFIG_HOME");
    std::filesystem::create_directories(data / "applications");
    std::filesystem::create_directories(config);
    std::ofstream(data / "applications" / "stub-browser.desktop")
        << "[Desktop Entry]\nType=Application\nName=Stub browser\nExec=" << stub.string()
        << " %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;\n";
    std::ofstream(config / "mimeapps.list") << "[Default Applications]\n"
                                               "x-scheme-handler/http=stub-browser.desktop\n"
                                               "x-scheme-handler/https=stub-browser.desktop\n";
    return opened;
}

std::vector<std::string> lines_of(const std::filesystem::path& file)
{
    std::vector<std::string> lines;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

/// The shell showing the test page, with the web site address the page reports back.
platform::GtkShellOptions test_page_options()
{
    gx_test_page_register_resource();
    platform::GtkShellOptions options;
    options.application_id = "com.gx.mgr.PageShellTest";
    options.web_url = "https://glyphix.example";
    options.page = gx_test_page_get_resource();
    return options;
}

void click(unsigned long window, int x, int y)
{
    std::string command = "xdotool mousemove --sync --window " + std::to_string(window) + " " + std::to_string(x) +
                          " " + std::to_string(y) + " click 1";
    EXPECT_EQ(std::system(command.c_str()), 0);
}

TEST(PageShell, BridgeSettingsStateSecurityPolicyAndLinks)
{
    if (!std::getenv("DBUS_SESSION_BUS_ADDRESS") || !std::getenv("DISPLAY") || !std::getenv("XDG_DATA_HOME"))
        GTEST_SKIP() << "needs the private desktop session of scripts/test-env";
    testing::TempDir folder;
    auto opened = install_stub_browser(folder.path());

    platform::GtkShell shell(test_page_options());
    RecordingEvents events;

    std::thread driver([&] {
        if (events.wait_for("ready")) {
            shell.emit_state(R"({"screen":"login","rows":[1,2]})");
            events.wait_for("state", 20s);
            // The second snapshot's rows are the first's: the shell leaves them out, the page puts them back.
            shell.emit_state(R"({"screen":"library","fonts":[{"id":"a","name":"\"fonts\":[]"}],"library_loading":true})");
            events.wait_for("state_2", 20s);
            shell.emit_state(R"({"screen":"library","fonts":[{"id":"a","name":"\"fonts\":[]"}],"library_loading":false})");
            events.wait_for("state_3", 20s);
            std::this_thread::sleep_for(1500ms); // the placeholder comes off after the first screen
            auto desktop = testing::X11Desktop::open();
            auto windows = desktop ? desktop->windows_titled("glyphix | Font Manager") : std::vector<unsigned long>{};
            if (windows.size() == 1) {
                click(windows.front(), 100, 100);
                events.wait_for("after_link", 20s);
                click(windows.front(), 100, 300);
                events.wait_for("after_popup", 20s);
                for (int i = 0; i < 200 && lines_of(opened).size() < 2; ++i)
                    std::this_thread::sleep_for(50ms);
            }
        }
        shell.exit_loop(0);
    });
    int code = shell.run(events);
    driver.join();

    EXPECT_EQ(code, 0);
    EXPECT_TRUE(events.final_exit());
    EXPECT_EQ(events.report("settings"), json::parse(R"({"webUrl":"https://glyphix.example"})"));
    EXPECT_EQ(events.report("inline_script_ran"), false) << "the security policy lets inline scripts run";
    EXPECT_EQ(events.report("echo"), json::parse(R"({"ok":{"n":1,"text":"ไทย"}})"));
    EXPECT_EQ(events.report("fail"), json::parse(R"({"error":{"code":"network","message":"ไม่สำเร็จ"}})"));
    EXPECT_EQ(events.report("not_object"), json::parse(R"({"refused":"not a JSON object"})"));
    EXPECT_EQ(events.report("no_command"), json::parse(R"({"refused":"missing command name"})"));
    EXPECT_EQ(events.report("state"), json::parse(R"({"screen":"login","rows":[1,2]})"));
    EXPECT_EQ(events.report("state_2"),
              json::parse(R"({"screen":"library","fonts":[{"id":"a","name":"\"fonts\":[]"}],"library_loading":true})"));
    EXPECT_EQ(events.report("state_3"),
              json::parse(R"({"screen":"library","fonts":[{"id":"a","name":"\"fonts\":[]"}],"library_loading":false})"));
    EXPECT_EQ(events.report("ready"), "glyphix://app/index.html");
    EXPECT_EQ(events.report("after_link"), "glyphix://app/index.html");
    EXPECT_EQ(events.report("after_popup"), "glyphix://app/index.html");
    // Clicked addresses reach the browser; what a script did on its own does not.
    EXPECT_EQ(lines_of(opened),
              (std::vector<std::string>{"https://glyphix.example/docs", "https://glyphix.example/popup"}));
}

// A program that starts from its saved sign-in has rows to show before the page has
// loaded. Nothing goes to a document before it asked for the state (it would not be
// listening; the answer carries the state), and a snapshot held back is not counted as
// sent: the first one after the page asked carries the whole rows, or the page would
// show an empty library.
TEST(PageShell, SnapshotsGoOnlyToAPageThatAskedForTheState)
{
    if (!std::getenv("DBUS_SESSION_BUS_ADDRESS") || !std::getenv("DISPLAY") || !std::getenv("XDG_DATA_HOME"))
        GTEST_SKIP() << "needs the private desktop session of scripts/test-env";
    platform::GtkShell shell(test_page_options());
    RecordingEvents events;
    constexpr const char* rows = R"([{"id":"a"},{"id":"b"}])";
    const std::string early = std::string(R"({"screen":"loading","fonts":)") + rows + R"(,"library_loading":false})";
    const std::string later = std::string(R"({"screen":"library","fonts":)") + rows + R"(,"library_loading":false})";
    events.at_setup = [&] { shell.emit_state(early); };

    std::thread driver([&] {
        if (events.wait_for("ready")) {
            shell.emit_state(later);
            events.wait_for("state", 20s);
            shell.emit_state(later);
            events.wait_for("state_2", 20s);
        }
        shell.exit_loop(0);
    });
    int code = shell.run(events);
    driver.join();

    EXPECT_EQ(code, 0);
    EXPECT_EQ(events.report("state"), json::parse(later));
    EXPECT_EQ(events.report("state_2"), json::parse(later)) << "the rows the page has are put back";
    EXPECT_EQ(events.report("state_3"), "(no report)") << "the early snapshot reached the page";
}

// Every snapshot reaches the page with its whole rows, whether they went whole, as the
// rows that changed, or not at all.
TEST(PageShell, ThePageGetsTheWholeRowsOfEverySnapshot)
{
    if (!std::getenv("DBUS_SESSION_BUS_ADDRESS") || !std::getenv("DISPLAY") || !std::getenv("XDG_DATA_HOME"))
        GTEST_SKIP() << "needs the private desktop session of scripts/test-env";
    platform::GtkShell shell(test_page_options());
    RecordingEvents events;
    auto snapshot = [](const std::string& rows) {
        return R"({"screen":"library","fonts":)" + rows + R"(,"library_loading":false})";
    };
    const std::vector<std::string> pushes{
        snapshot(R"([{"id":"a","n":1},{"id":"b","n":"},{"},{"id":"c","n":3},{"id":"d","n":4}])"),
        snapshot(R"([{"id":"a","n":1},{"id":"b","n":"},{"},{"id":"c","n":3},{"id":"d","n":4}])"), // the same
        snapshot(R"([{"id":"a","n":1},{"id":"b","n":"]\"["},{"id":"c","n":3},{"id":"d","n":4}])"), // one
        snapshot(R"([{"id":"a","n":1},{"id":"b","n":"]\"["},{"id":"c","n":3}])"), // one fewer
        snapshot(R"([{"id":"x"},{"id":"y"},{"id":"z"}])"), // all
        snapshot(R"([])")};

    std::thread driver([&] {
        if (events.wait_for("ready")) {
            for (std::size_t i = 0; i < pushes.size(); ++i) {
                shell.emit_state(pushes[i]);
                events.wait_for(i == 0 ? "state" : "state_" + std::to_string(i + 1), 20s);
            }
        }
        shell.exit_loop(0);
    });
    int code = shell.run(events);
    driver.join();

    EXPECT_EQ(code, 0);
    for (std::size_t i = 0; i < pushes.size(); ++i)
        EXPECT_EQ(events.report(i == 0 ? "state" : "state_" + std::to_string(i + 1)), json::parse(pushes[i]))
            << "push " << i;
}

TEST(PageShell, OnlyWebAddressesGoToTheBrowser)
{
    struct Case {
        const char* url;
        bool web;
    };
    for (auto [url, web] : {Case{"https://glyphix.example/download", true}, Case{"http://127.0.0.1:47800/x", true},
                            Case{"file:///etc/passwd", false}, Case{"javascript:alert(1)", false},
                            Case{"mailto:someone@example.com", false}, Case{"https:///no-host", false},
                            Case{"glyphix://app/index.html", false}, Case{"", false}}) {
        EXPECT_EQ(platform::is_web_address(url), web) << url;
    }
}

} // namespace
} // namespace gx
