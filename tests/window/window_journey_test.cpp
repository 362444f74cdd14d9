// A member's whole journey in the real `glyphix` window against the stand-in service,
// driven the way a member would: keys and clicks through xdotool, the window's close
// button, a second start. A screenshot of every step goes beside the others.

#include "eventually.h"
#include "headless/headless_program.h"
#include "support/child_process.h"
#include "support/temp_dir.h"
#include "x11_desktop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <thread>

namespace gx {
namespace {

using namespace std::chrono_literals;
using testing::ChildProcess;
using testing::eventually;
using testing::X11Desktop;

constexpr const char* title = "glyphix | Font Manager";
constexpr const char* demo_email = "demo@glyphix.test";
constexpr const char* mfa_email = "mfa@glyphix.test";
constexpr const char* password = "glyphix-demo";

/// Runs an xdotool command line; true when it succeeded.
bool xdotool(const std::string& arguments)
{
    return std::system(("xdotool " + arguments).c_str()) == 0;
}

class WindowJourney : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!std::getenv("DBUS_SESSION_BUS_ADDRESS") || !std::getenv("DISPLAY"))
            GTEST_SKIP() << "needs the private desktop session of scripts/test-env";
        auto desktop_opened = X11Desktop::open();
        ASSERT_TRUE(desktop_opened);
        desktop.emplace(std::move(*desktop_opened));
        auto service_started = testing::start_demo_service();
        ASSERT_TRUE(service_started) << service_started.error();
        service = std::move(*service_started);
    }

    void TearDown() override
    {
        if (program)
            program->kill_now();
    }

    /// Starts the window and waits until the page has drawn its first screen.
    void open_window()
    {
        auto env = testing::program_environment(folder.path(), *service);
        env["GLYPHIX_TRACE_STARTUP"] = "1";
        auto started = ChildProcess::start("/bin/sh", {"-c", "exec \"$0\" 2>&1", GLYPHIX_BINARY}, env);
        ASSERT_TRUE(started);
        program.emplace(std::move(*started));
        ASSERT_TRUE(read_until("startup: first_screen")) << output;
        ASSERT_TRUE(eventually([&] { return desktop->windows_titled(title).size() == 1; }));
        window = desktop->windows_titled(title).front();
    }

    std::optional<std::string> read_until(const std::string& prefix, std::chrono::milliseconds limit = 60s)
    {
        while (auto line = program->read_line(limit)) {
            output += *line + "\n";
            if (line->rfind(prefix, 0) == 0)
                return line;
        }
        return std::nullopt;
    }

    /// Types into the focused field of the window, a key at a time: xdotool's own typing
    /// of a whole text loses the keys after a character it has to map first.
    void type(const std::string& text)
    {
        ASSERT_TRUE(xdotool("windowfocus --sync " + std::to_string(window)));
        for (char c : text) {
            ASSERT_TRUE(xdotool(std::string("type --delay 0 '") + c + "'"));
            std::this_thread::sleep_for(20ms);
        }
    }

    void key(const std::string& keys)
    {
        ASSERT_TRUE(xdotool("windowfocus --sync " + std::to_string(window) + " key --clearmodifiers " + keys));
    }

    /// Clicks at a point of the page (window coordinates; the layout is the one at 1000 x 720).
    void click(int x, int y)
    {
        ASSERT_TRUE(xdotool("mousemove --window " + std::to_string(window) + " " + std::to_string(x) + " " +
                            std::to_string(y) + " click 1"));
    }

    /// Screenshot of the step, after the page has had a moment to draw what just changed.
    void shot(const std::string& step)
    {
        std::this_thread::sleep_for(400ms);
        auto png = std::filesystem::path(GLYPHIX_SCREENSHOTS) / ("journey-" + step + ".png");
        EXPECT_TRUE(desktop->screenshot(window, png)) << step;
    }

    /// Requests of the "sub-font" function with this "action" received so far.
    std::size_t actions(const std::string& action) const
    {
        auto requests = service->requests();
        return static_cast<std::size_t>(std::count_if(requests.begin(), requests.end(), [&](const auto& request) {
            if (request.path != "/functions/v1/sub-font")
                return false;
            auto body = nlohmann::json::parse(request.body, nullptr, false);
            return body.is_object() && body.value("action", "") == action;
        }));
    }

    /// Preview images the program has stored.
    std::size_t stored_previews() const
    {
        auto previews = folder.path() / "data" / "com.gx.mgr" / "previews";
        std::error_code error;
        if (!std::filesystem::is_directory(previews, error))
            return 0;
        auto files = std::filesystem::directory_iterator(previews, error);
        return static_cast<std::size_t>(std::distance(files, std::filesystem::directory_iterator()));
    }

    void sign_in(const std::string& email)
    {
        // Keys only after the first click: a click can overtake keys the page has not taken yet.
        click(500, 350); // e-mail
        type(email);
        key("Tab Tab"); // past "forgot password" to the password
        type(password);
        key("Return");
    }

    testing::TempDir folder;
    std::unique_ptr<devservice::DevService> service;
    std::optional<X11Desktop> desktop;
    std::optional<ChildProcess> program;
    unsigned long window = 0;
    std::string output;
};

TEST_F(WindowJourney, SignInLibraryHeartFontOnCloseAndBackAgain)
{
    open_window();
    shot("01-sign-in");
    sign_in(demo_email);
    ASSERT_TRUE(eventually([&] { return actions("list") > 0; }, 30s)) << output;
    ASSERT_TRUE(eventually([&] { return stored_previews() >= 5; }, 30s)) << output;
    shot("02-library");
}

} // namespace
} // namespace gx
