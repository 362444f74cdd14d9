// The real `glyphix` window under the test session's Xvfb and private bus, driven
// from outside the way a member's desktop drives it: windows found by title, the
// close button's WM_DELETE_WINDOW, keys typed through xdotool, signals, a second start.

#include "support/child_process.h"
#include "eventually.h"
#include "support/temp_dir.h"
#include "x11_desktop.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

namespace gx {
namespace {

using namespace std::chrono_literals;
using testing::ChildProcess;
using testing::X11Desktop;
using testing::eventually;

constexpr const char* title = "glyphix | Font Manager";

bool webkit_sandbox_left_marker()
{
    return std::filesystem::exists("/.flatpak-info");
}

/// Process ids below `pid` whose command name is `name`.
std::vector<int> descendants_named(int pid, const std::string& name)
{
    std::map<int, std::pair<int, std::string>> processes; // pid -> (parent, name)
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::ifstream stat(entry.path() / "stat");
        std::string text;
        if (!std::getline(stat, text))
            continue;
        auto open = text.find('(');
        auto close = text.rfind(')');
        if (open == std::string::npos || close == std::string::npos)
            continue;
        int parent = 0;
        char state = 0;
        std::istringstream rest(text.substr(close + 2));
        rest >> state >> parent;
        processes[std::atoi(text.c_str())] = {parent, text.substr(open + 1, close - open - 1)};
    }
    std::vector<int> found;
    for (const auto& [candidate, info] : processes) {
        if (info.second.rfind(name, 0) != 0)
            continue;
        for (int up = info.first; up > 1 && processes.contains(up); up = processes[up].first)
            if (up == pid) {
                found.push_back(candidate);
                break;
            }
    }
    return found;
}

class WindowProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!std::getenv("DBUS_SESSION_BUS_ADDRESS") || !std::getenv("DISPLAY"))
            GTEST_SKIP() << "needs the private desktop session of scripts/test-env";
        ASSERT_FALSE(webkit_sandbox_left_marker());
        auto desktop_opened = X11Desktop::open();
        ASSERT_TRUE(desktop_opened);
        desktop.emplace(std::move(*desktop_opened));
    }

    void TearDown() override
    {
        if (program)
            program->kill_now();
        EXPECT_FALSE(webkit_sandbox_left_marker()) << "WebKit ran without its sandbox";
    }

    std::map<std::string, std::string> environment() const
    {
        return {{"XDG_DATA_HOME", (folder.path() / "data").string()},
                {"XDG_CONFIG_HOME", (folder.path() / "config").string()},
                // Nothing listens here: the program stays on its first screens.
                {"GLYPHIX_SERVICE_URL", "http://127.0.0.1:9"},
                {"GLYPHIX_TRACE_STARTUP", "1"}};
    }

    /// Starts `glyphix` with its standard error on the pipe the test reads. The test
    /// session's renderer settings stay unless `as_members_start_it`.
    std::optional<ChildProcess> start(std::map<std::string, std::string> extra = {},
                                      bool as_members_start_it = false) const
    {
        auto env = environment();
        for (auto& [key, value] : extra)
            env[key] = value;
        const char* script = as_members_start_it ? "unset GSK_RENDERER WEBKIT_DISABLE_COMPOSITING_MODE; exec \"$0\" 2>&1"
                                                 : "exec \"$0\" 2>&1";
        return ChildProcess::start("/bin/sh", {"-c", script, GLYPHIX_BINARY}, env);
    }

    /// Starts the program and waits until the page has drawn its first screen.
    void open_window()
    {
        auto started = start();
        ASSERT_TRUE(started);
        program.emplace(std::move(*started));
        ASSERT_TRUE(read_until("startup: first_screen")) << output;
        ASSERT_TRUE(eventually([&] { return desktop->windows_titled(title).size() == 1; }));
        window = desktop->windows_titled(title).front();
    }

    /// Reads the program's output until a line starts with `prefix`; the line, or none.
    std::optional<std::string> read_until(const std::string& prefix)
    {
        while (auto line = program->read_line(60s)) {
            output += *line + "\n";
            if (line->rfind(prefix, 0) == 0)
                return line;
        }
        return std::nullopt;
    }

    testing::TempDir folder;
    std::optional<X11Desktop> desktop;
    std::optional<ChildProcess> program;
    unsigned long window = 0;
    std::string output;
};

TEST_F(WindowProgram, OpensAt1000By720AndDrawsTheFirstScreenInThePageFonts)
{
    auto started = start();
    ASSERT_TRUE(started);
    program.emplace(std::move(*started));
    auto first_frame = read_until("startup: first_frame");
    ASSERT_TRUE(first_frame) << output;
    auto first_screen = read_until("startup: first_screen");
    ASSERT_TRUE(first_screen) << output;
    // The loading screen's title is set in the page's own heading face, served from the program.
    EXPECT_NE(first_screen->find("Noto Sans Thai"), std::string::npos) << *first_screen;

    ASSERT_TRUE(eventually([&] { return desktop->windows_titled(title).size() == 1; }));
    window = desktop->windows_titled(title).front();
    auto size = desktop->geometry(window);
    ASSERT_TRUE(size);
    EXPECT_EQ(size->width, 1000);
    EXPECT_EQ(size->height, 720);

    // The placeholder is black and white only; the page's title brings grey edges of text,
    // in the frame after the placeholder came off (later on a busy machine).
    auto shot = std::filesystem::path(GLYPHIX_SCREENSHOTS) / "window-loading.png";
    EXPECT_TRUE(eventually([&] { return desktop->screenshot(window, shot) && desktop->coloured_fraction(shot) > 0.0005; }))
        << "no page text on the screen";

    // WebKit's web process runs inside its bubblewrap sandbox.
    EXPECT_FALSE(descendants_named(program->pid(), "bwrap").empty());
    EXPECT_FALSE(descendants_named(program->pid(), "WebKitWebProces").empty());
}

TEST_F(WindowProgram, SecondStartFocusesTheRunningWindowAndOpensNothing)
{
    open_window();
    desktop->focus_nobody();
    ASSERT_TRUE(eventually([&] { return desktop->focused_top_level() != window; }));

    auto second = start();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->wait(20s), 0);
    EXPECT_TRUE(eventually([&] { return desktop->focused_top_level() == window; }));
    EXPECT_EQ(desktop->windows_titled(title).size(), 1u);
    EXPECT_TRUE(desktop->is_viewable(window));
}

struct CloseRoute {
    const char* name;
    std::function<void(X11Desktop&, unsigned long window)> close;
};

void PrintTo(const CloseRoute& route, std::ostream* out)
{
    *out << route.name;
}

class WindowClose : public WindowProgram, public ::testing::WithParamInterface<CloseRoute> {};

TEST_P(WindowClose, ClosingBeforeTheLibraryEndsTheProgramWithCodeZero)
{
    open_window();
    GetParam().close(*desktop, window);
    EXPECT_EQ(program->wait(20s), 0) << output;
    program.reset();
    EXPECT_TRUE(desktop->windows_titled(title).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Routes, WindowClose,
    ::testing::Values(CloseRoute{"CloseButton", [](X11Desktop& desktop, unsigned long window) { desktop.ask_to_close(window); }},
                      CloseRoute{"ControlW",
                                 [](X11Desktop&, unsigned long window) {
                                     std::string command = "xdotool windowfocus --sync " + std::to_string(window) +
                                                           " key --clearmodifiers ctrl+w";
                                     ASSERT_EQ(std::system(command.c_str()), 0);
                                 }}),
    [](const auto& route) { return std::string(route.param.name); });

// Xvfb has Mesa's software GL only: started with no renderer settings, as members start
// it, the program takes the path that suits software GL by itself and still draws its page.
// On a machine without a GPU device it does not even ask GL; with one, GL names llvmpipe.
TEST_F(WindowProgram, OnSoftwareGlItChoosesTheSoftwarePathItself)
{
    std::error_code error;
    const bool gpu_device = std::filesystem::directory_iterator("/dev/dri", error) != std::filesystem::directory_iterator() ||
                            std::filesystem::exists("/dev/nvidiactl", error);
    auto started = start({}, true);
    ASSERT_TRUE(started);
    program.emplace(std::move(*started));
    auto rendering = read_until("startup: rendering");
    ASSERT_TRUE(rendering) << output;
    EXPECT_NE(rendering->find(" software renderer="), std::string::npos) << *rendering;
    EXPECT_NE(rendering->find(gpu_device ? "llvmpipe" : "renderer=none"), std::string::npos) << *rendering;
    ASSERT_TRUE(read_until("startup: first_screen")) << output;
    ASSERT_TRUE(eventually([&] { return desktop->windows_titled(title).size() == 1; }));
    window = desktop->windows_titled(title).front();
    auto shot = std::filesystem::path(GLYPHIX_SCREENSHOTS) / "window-software-path.png";
    EXPECT_TRUE(eventually([&] { return desktop->screenshot(window, shot) && desktop->coloured_fraction(shot) > 0.0005; }))
        << "no page text on the screen";
}

TEST_F(WindowProgram, TerminationSignalsRunTheQuitPathAndExitWithZero)
{
    for (int signal_number : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal_number);
        open_window();
        ::kill(program->pid(), signal_number);
        EXPECT_EQ(program->wait(20s), 0) << output;
        program.reset();
        EXPECT_TRUE(desktop->windows_titled(title).empty());
    }
}

TEST_F(WindowProgram, WithoutADisplayItSaysSoAndEndsWithANonZeroCode)
{
    auto started = start({{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"GDK_BACKEND", "x11"}});
    ASSERT_TRUE(started);
    program.emplace(std::move(*started));
    auto line = read_until("glyphix: cannot open the window");
    EXPECT_TRUE(line) << output;
    auto code = program->wait(20s);
    ASSERT_TRUE(code);
    EXPECT_NE(*code, 0);
    EXPECT_LT(*code, 128) << "ended by a signal";
    program.reset();
}

} // namespace
} // namespace gx
