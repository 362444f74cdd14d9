// A member's whole journey in the real `glyphix` window against the stand-in service,
// driven the way a member would: keys and clicks through xdotool, the window's close
// button, a second start. A screenshot of every step goes beside the others.

#include "eventually.h"
#include "fonts/fc_list.h"
#include "headless/headless_program.h"
#include "support/child_process.h"
#include "support/renamed_font.h"
#include "support/temp_dir.h"
#include "x11_desktop.h"

#include <devservice/demo.h>
#include <devservice/library.h>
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
using devservice::demo_email;
using devservice::mfa_email;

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

    std::map<std::string, std::string> environment() const
    {
        auto env = testing::program_environment(folder.path(), *service);
        env["XDG_CACHE_HOME"] = xdg.cache.string();
        return env;
    }

    /// Starts the window and waits until the page has drawn its first screen.
    void open_window()
    {
        auto env = environment();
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

    /// Whether a new fc-list of the program's desktop session lists the program's own file of `family`.
    bool desktop_lists(const std::string& family) const
    {
        return testing::fc_list_of_program(xdg).find(family) != std::string::npos;
    }

    bool is_favourite(const std::string& family) const
    {
        auto library = service->library_of(demo_email);
        return library && std::ranges::count(library->favourites, devservice::font_id_for(family)) > 0;
    }

    std::size_t usage_events(const std::string& action) const
    {
        auto events = service->usage_events();
        return static_cast<std::size_t>(
            std::count_if(events.begin(), events.end(), [&](const auto& event) { return event.action == action; }));
    }

    enum class Preview { Image, Error, Neither };
    /// Rows of the list wholly in view at 1000 x 720.
    static constexpr std::size_t rows_in_view = 3;

    static std::vector<Preview> all(Preview preview) { return std::vector<Preview>(rows_in_view, preview); }

    /// What the preview boxes of the rows in view show, read from a screenshot: a rendered
    /// sample is large black glyphs; an error is a line of small grey text and nothing black.
    std::vector<Preview> previews_in_view(const std::string& step)
    {
        auto png = std::filesystem::path(GLYPHIX_SCREENSHOTS) / ("journey-" + step + ".png");
        std::vector<Preview> previews;
        seen = step + ":";
        if (!desktop->screenshot(window, png))
            return previews;
        for (std::size_t row = 0; row < rows_in_view; ++row) {
            // Rows are 160 px high below the list's top at 195; the box is the lower 96 px.
            // Its left part only: the offline notice lies over the right of the last row.
            const int top = 245 + 160 * static_cast<int>(row);
            const auto ink = desktop->ink(png, {24, top, 660, top + 96});
            seen += " (dark " + std::to_string(ink.dark) + ", grey " + std::to_string(ink.grey) + ")";
            if (ink.dark > 0.02)
                previews.push_back(Preview::Image);
            else if (ink.dark < 0.002 && ink.grey > 0.002)
                previews.push_back(Preview::Error);
            else
                previews.push_back(Preview::Neither);
        }
        return previews;
    }

    /// Sign-in requests (password grants) received so far.
    std::size_t sign_in_requests() const
    {
        auto requests = service->requests();
        return static_cast<std::size_t>(std::count_if(requests.begin(), requests.end(), [](const auto& request) {
            return request.path.ends_with("/token") && request.query.find("password") != std::string::npos;
        }));
    }

    /// Requests for a preview of one weight of a font: from storage or the renderer.
    std::size_t previews_of_weight(const std::string& weight) const
    {
        auto requests = service->requests();
        return static_cast<std::size_t>(std::count_if(requests.begin(), requests.end(), [&](const auto& request) {
            return request.path.find("/" + weight + "/") != std::string::npos ||
                   request.body.find("\"weight\":\"" + weight + "\"") != std::string::npos;
        }));
    }

    /// Puts `name` alone in the list through the search box.
    void search_for(const std::string& name)
    {
        click(640, 160);
        key("ctrl+a BackSpace");
        type(name);
        // A click must not overtake letters the page has not handled yet.
        std::this_thread::sleep_for(1500ms);
    }

    void sign_in(std::string_view email)
    {
        // Keys only after the first click: a click can overtake keys the page has not taken yet.
        click(500, 350); // e-mail
        type(std::string(email));
        key("Tab Tab"); // past "forgot password" to the password
        type(std::string(devservice::demo_password));
        key("Return");
    }

    testing::TempDir folder;
    testing::XdgFolders xdg{folder.path()};
    std::unique_ptr<devservice::DevService> service;
    std::optional<X11Desktop> desktop;
    std::optional<ChildProcess> program;
    unsigned long window = 0;
    std::string output;
    /// What the last look at the previews found, for failure messages.
    std::string seen;
};

TEST_F(WindowJourney, SignInLibrarySearchHeartFontOnCloseAndBackAgain)
{
    open_window();
    shot("01-sign-in");
    sign_in(demo_email);
    ASSERT_TRUE(eventually([&] { return actions("list") > 0; }, 30s)) << output;
    ASSERT_TRUE(eventually([&] { return stored_previews() >= 5; }, 30s)) << output;
    shot("02-library");

    click(640, 160); // search
    type("Garuda");
    // A click must not overtake letters the page has not handled yet.
    std::this_thread::sleep_for(1500ms);
    shot("03-search");

    ASSERT_FALSE(is_favourite("Garuda"));
    click(911, 225); // the first row's heart
    ASSERT_TRUE(eventually([&] { return is_favourite("Garuda"); }, 20s));
    shot("04-heart");

    click(955, 225); // the first row's switch
    ASSERT_TRUE(eventually([&] { return desktop_lists("Garuda"); }, 60s)) << output;
    ASSERT_TRUE(eventually([&] { return usage_events("session_start") > 0; }, 30s));
    shot("05-font-on");

    // The filter by keyboard, as a member without a mouse would: clear the search, Tab to
    // the filter and step to "switched on" (a closed list takes arrow keys directly).
    click(640, 160);
    key("ctrl+a BackSpace");
    std::this_thread::sleep_for(500ms);
    key("Tab");
    key("Down");
    shot("06-filter-on");

    desktop->ask_to_close(window);
    std::this_thread::sleep_for(1s);
    shot("07-close-dialog");
    click(538, 405); // "cancel": keep the program
    std::this_thread::sleep_for(1s);
    EXPECT_FALSE(program->wait(0ms)) << "the program ended although it was kept";
    EXPECT_TRUE(desktop_lists("Garuda"));
    shot("08-kept");

    const auto ends_before = usage_events("session_end");
    desktop->ask_to_close(window);
    std::this_thread::sleep_for(1s);
    shot("09-close-confirm");
    click(637, 405); // "close the program"
    ASSERT_TRUE(eventually([&] { return usage_events("session_end") > ends_before; }, 30s)) << output;
    const auto delivered = std::chrono::steady_clock::now();
    EXPECT_EQ(program->wait(20s), 0) << output;
    EXPECT_LT(std::chrono::steady_clock::now() - delivered, 3s) << "the program lingered after its delivery";
    program.reset();
    EXPECT_FALSE(desktop_lists("Garuda")) << "the font stayed on the desktop after quitting";

    // The saved sign-in brings the library back with the font on.
    const auto lists_before = actions("list");
    output.clear();
    open_window();
    ASSERT_TRUE(eventually([&] { return actions("list") > lists_before; }, 30s)) << output;
    ASSERT_TRUE(eventually([&] { return desktop_lists("Garuda"); }, 60s)) << output;
    shot("10-back-again");

    // SIGTERM with a font on: the session end is delivered before the program ends.
    const auto ends_then = usage_events("session_end");
    ::kill(program->pid(), SIGTERM);
    EXPECT_EQ(program->wait(30s), 0) << output;
    program.reset();
    EXPECT_GT(usage_events("session_end"), ends_then);
    EXPECT_FALSE(desktop_lists("Garuda"));
}

// A member with only a keyboard: keys typed at once reach the page, Tab never leads out
// of it, the window getting the focus back returns it to the same field, and the close
// dialog gives the focus back to where it was.
TEST_F(WindowJourney, TheKeyboardAloneSignsInAndTheFocusNeverLeavesThePage)
{
    open_window();
    // An empty form is checked by the page: nothing is sent.
    key("Return");
    shot("20-empty-sign-in");
    EXPECT_EQ(sign_in_requests(), 0u);

    type(std::string(demo_email)); // no click first: the e-mail field has the keys from the start
    // Six controls on the sign-in screen: six Tabs either way come back to the e-mail field.
    key("Tab Tab Tab Tab Tab Tab");
    key("shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab");
    // Another window takes the focus and gives it back: still the e-mail field.
    desktop->focus_nobody();
    ASSERT_TRUE(eventually([&] { return desktop->focused_top_level() != window; }));
    key("Tab Tab"); // past "forgot password" to the password
    type(std::string(devservice::demo_password));
    key("Return");
    ASSERT_TRUE(eventually([&] { return actions("list") > 0; }, 30s)) << output;
    ASSERT_TRUE(eventually([&] { return stored_previews() >= 3; }, 30s)) << output;

    click(640, 160); // search
    type("Garuda");
    std::this_thread::sleep_for(1500ms);
    click(955, 225); // the first row's switch: with a font on, closing asks first
    ASSERT_TRUE(eventually([&] { return desktop_lists("Garuda"); }, 60s)) << output;
    std::this_thread::sleep_for(500ms);

    // The heart keeps the focus through the dialog, answered by Escape and by "cancel".
    click(911, 225);
    ASSERT_TRUE(eventually([&] { return is_favourite("Garuda"); }, 20s));
    for (const char* answer : {"Escape", "Return"}) {
        SCOPED_TRACE(answer);
        const bool before = is_favourite("Garuda");
        desktop->ask_to_close(window);
        std::this_thread::sleep_for(1s);
        shot(std::string("21-dialog-") + answer);
        key(answer);
        std::this_thread::sleep_for(1s);
        EXPECT_FALSE(program->wait(0ms)) << "the program ended although it was kept";
        key("space"); // the heart again
        EXPECT_TRUE(eventually([&] { return is_favourite("Garuda") != before; }, 20s)) << "the key went nowhere";
    }

    // Straight after a start with the saved sign-in: Ctrl+Q, Tab, Enter is "close".
    const auto ends_before = usage_events("session_end");
    ::kill(program->pid(), SIGTERM);
    ASSERT_EQ(program->wait(30s), 0) << output;
    output.clear();
    open_window();
    ASSERT_TRUE(eventually([&] { return desktop_lists("Garuda"); }, 60s)) << output;
    std::this_thread::sleep_for(1s);
    key("ctrl+q");
    std::this_thread::sleep_for(1s);
    shot("22-close-by-keys");
    key("Tab");
    key("Return");
    EXPECT_EQ(program->wait(30s), 0) << "the dialog's answer was not \"close\"\n" << output;
    program.reset();
    EXPECT_GT(usage_events("session_end"), ends_before);
}

// Rows whose previews failed while the service was away show their previews once the
// program notices it is online again, without scrolling or a new sample text.
TEST_F(WindowJourney, PreviewsThatFailedOfflineComeBackOnceTheProgramIsOnlineAgain)
{
    // A saved sign-in with a font on, from the headless program: an offline start opens
    // the library, and no preview is stored yet. The font is one far down the list: a row
    // that is on grows by its readiness lines, and the rows in view stay 160 px high.
    {
        auto run = testing::HeadlessRun::start(GLYPHIX_BINARY, environment());
        ASSERT_TRUE(run);
        auto signed_in = run->call(1, "login", {{"email", demo_email}, {"password", devservice::demo_password}});
        ASSERT_TRUE(signed_in.contains("ok")) << signed_in.dump();
        ASSERT_FALSE(run->wait_for_state([](const auto& state) {
                            return state.value("screen", "") == "library" && !state.value("library_loading", true);
                        }).is_null());
        nlohmann::json on;
        for (int id = 2; id < 200; ++id) {
            on = run->call(id, "activate", {{"fontId", devservice::font_id_for("Waree")}});
            if (!on.contains("error") || on["error"].value("code", "") != "busy")
                break;
            std::this_thread::sleep_for(100ms);
        }
        ASSERT_TRUE(on.contains("ok")) << on.dump();
        ASSERT_EQ(run->stop(), 0);
    }
    ASSERT_EQ(stored_previews(), 0u);

    ASSERT_TRUE(service->set_offline(true));
    open_window();
    ASSERT_TRUE(eventually([&] { return previews_in_view("30-offline") == all(Preview::Error); })) << seen;
    EXPECT_EQ(stored_previews(), 0u);

    // Back online; the window losing and regaining the focus is what makes the program
    // check the service (a check less than a minute old is skipped, then the ticker's
    // round does it).
    ASSERT_TRUE(service->set_offline(false));
    const auto give_up = std::chrono::steady_clock::now() + 90s;
    bool shown = false;
    while (!shown && std::chrono::steady_clock::now() < give_up) {
        desktop->focus_nobody();
        ASSERT_TRUE(eventually([&] { return desktop->focused_top_level() != window; }));
        ASSERT_TRUE(xdotool("windowfocus --sync " + std::to_string(window)));
        shown = eventually([&] { return previews_in_view("31-online") == all(Preview::Image); }, 10s);
    }
    EXPECT_TRUE(shown) << seen << output;
    EXPECT_GE(stored_previews(), rows_in_view);
}

TEST_F(WindowJourney, TheOneTimeCodeAccountSignsInWithItsCode)
{
    open_window();
    sign_in(mfa_email);
    std::this_thread::sleep_for(2s);
    shot("11-code");
    auto code = testing::output_of("oathtool --totp -b " + std::string(devservice::mfa_secret));
    ASSERT_EQ(code.size(), 6u) << code;
    type(code);
    key("Return");
    ASSERT_TRUE(eventually([&] { return actions("list") > 0; }, 30s)) << output;
    ASSERT_TRUE(eventually([&] { return stored_previews() >= 3; }, 30s)) << output;
    shot("12-code-library");
}

// What the program proves about the fonts it switches on, in the real window: a font with
// a system twin (the clash named, its styles opened with a preview of each file), a family
// of its own, a file the desktop reads as another family, and a sample with characters the
// font lacks. The texts themselves are checked through the headless program and the page's
// tests; here the member's path to them is driven and each screen kept.
TEST_F(WindowJourney, FontsSwitchedOnSayHowReadyTheyAreAndOpenToEveryStyle)
{
    const std::filesystem::path tlwg = "/usr/share/fonts/truetype/tlwg";
    auto renamed = folder.path() / "fonts" / "GlyphixTestSans.ttf";
    ASSERT_TRUE(testing::write_renamed_font(tlwg / "Garuda.ttf", renamed, "Glyphix Test Sans"));
    devservice::LibrarySpec library;
    library.fonts.push_back(devservice::font_from_files(
        "Garuda", {tlwg / "Garuda.ttf", tlwg / "Garuda-Bold.ttf", tlwg / "Garuda-Oblique.ttf",
                   tlwg / "Garuda-BoldOblique.ttf"}));
    library.fonts.push_back(devservice::font_from_files("Glyphix Test Sans", {renamed}));
    library.fonts.push_back(devservice::font_from_files("Mislabelled Sans", {tlwg / "Loma.ttf"}));
    library.fonts.push_back(
        devservice::font_from_files("Noto Sans Thai", {"/usr/share/fonts/truetype/noto/NotoSansThai-Regular.ttf"}));
    ASSERT_TRUE(service->set_library(demo_email, library));

    open_window();
    sign_in(demo_email);
    ASSERT_TRUE(eventually([&] { return actions("list") > 0; }, 30s)) << output;
    ASSERT_TRUE(eventually([&] { return stored_previews() >= 4; }, 30s)) << output;

    const std::pair<const char*, const char*> fonts[] = {
        {"Glyphix", "Glyphix Test Sans"}, {"Mislabelled", "Loma"}, {"Noto", "Noto Sans Thai"}, {"Garuda", "Garuda"}};
    for (const auto& [search, family] : fonts) {
        search_for(search);
        click(955, 225); // the only row's switch
        ASSERT_TRUE(eventually([&] { return desktop_lists(family); }, 60s)) << family << "\n" << output;
        shot(std::string("30-ready-") + search);
    }

    // Characters the font lacks: Noto Sans Thai has no Latin letters and no digits.
    search_for("Noto");
    click(290, 160); // the sample text
    type("ABC 123");
    std::this_thread::sleep_for(1500ms);
    shot("31-missing-characters");

    // Garuda's styles, each file with a preview of its own.
    click(290, 160);
    key("ctrl+a BackSpace");
    search_for("Garuda");
    const auto previews_before = stored_previews();
    click(850, 225); // "ดูทุกสไตล์", left of the heart
    for (const char* weight : {"bold", "oblique", "boldoblique"})
        EXPECT_TRUE(eventually([&] { return previews_of_weight(weight) > 0; }, 30s)) << weight << "\n" << output;
    // The sample's pictures are kept once they arrived: then they are on the screen too.
    EXPECT_TRUE(eventually([&] { return stored_previews() >= previews_before + 3; }, 30s)) << output;
    // Only for the screenshot: WebKit draws the pictures a moment after they arrive.
    std::this_thread::sleep_for(3s);
    shot("32-styles");
}

} // namespace
} // namespace gx
