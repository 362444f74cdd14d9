/*
 * Turns the command line into one run of the program, either in a window or over standard input
 * and output. main loads the settings, picks a shell and hands both to run_program, which builds
 * the app around them and stays in the shell's loop until it ends. Exit code 2 stands for a bad
 * option or bad settings and 1 for a window that could not open; a run returns what the shell
 * gives.
 */
#include "app/app.h"
#include "app/program.h"
#include "app/settings.h"
#include "platform/desktop.h"
#include "platform/folders.h"
#include "platform/headless/headless_shell.h"
#include "runtime/clock.h"
#include "state/snapshot.h"

#include <cstdio>
#include <iostream>
#include <string_view>

namespace {

constexpr const char* usage = R"(glyphix Font Manager — the desktop client of the glyphix Thai font library.

Usage: glyphix [--headless | --version | --help]

  --headless   replace the window with standard input and output, one JSON object per line
               (without it the program opens its window; a second start focuses it)
  --version    print the version and exit
  --help       print this text and exit

Settings (strongest first): the environment variables GLYPHIX_SERVICE_URL,
GLYPHIX_API_KEY and GLYPHIX_WEB_URL; the file com.gx.mgr/config.json in the settings
folder ($XDG_CONFIG_HOME on Linux, %LOCALAPPDATA% on Windows) with the keys
"service_url", "api_key" and "web_url"; built-in defaults that point
at the local stand-in service on http://127.0.0.1:47800.
GLYPHIX_DEVTOOLS=1 turns on the page's developer tools and context menu.
)";

/// How the snapshot reaches the front end: the window's page gets at most one push a
/// frame (a burst, such as a switch-on's files, becomes one); the headless interface
/// writes every state, as its users read each one.
enum class Pushes { EveryChange, OneAFrame };

int run_program(gx::platform::WindowShell& shell, gx::app::Settings settings, Pushes pushes)
{
    // App keeps references to the clock, the shell and the desktop's two services, so they must
    // exist before it and be destroyed after it.
    gx::runtime::SystemClock clock;
    gx::platform::Desktop desktop = gx::platform::open_desktop();
    gx::App app(std::move(settings), clock, shell, *desktop.credentials, *desktop.fonts);
    // A gap of 16 ms allows about 62 pushes a second (1000 / 16 = 62.5).
    if (pushes == Pushes::OneAFrame)
        app.state.handle().pace_pushes(clock, gx::runtime::Millis(16));
    gx::app::Program program(app, gx::platform::data_folder());
    return shell.run(program);
}

} // namespace

int main(int argc, char** argv)
{
    bool headless = false;
    // Options act in the order given: "--headless --version" prints the version, while an unknown
    // option placed first ends with 2 before a later --help is seen.
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg == "--version") {
            std::printf("glyphix Font Manager %s\n", std::string(gx::state::program_version).c_str());
            return 0;
        }
        if (arg == "--help" || arg == "-h") {
            std::fputs(usage, stdout);
            return 0;
        }
        if (arg == "--headless") {
            headless = true;
            continue;
        }
        std::fprintf(stderr, "glyphix: unknown option %s (see --help)\n", argv[i]);
        return 2;
    }

    auto config_folder = gx::platform::config_folder();
    // With no config folder the file is left out, and only the environment and the built-in
    // defaults count.
    auto settings = gx::app::load_settings(
        gx::app::process_environment(),
        config_folder ? std::optional(*config_folder / "config.json") : std::nullopt);
    if (!settings) {
        gx::platform::report_start_failure(settings.error());
        return 2;
    }

    if (headless) {
        // Comes before the shell is built, so the shell handles no line in the earlier mode.
        gx::platform::use_binary_stdio();
        gx::platform::HeadlessShell shell(std::cin, std::cout);
        return run_program(shell, std::move(*settings), Pushes::EveryChange);
    }
    auto window = gx::platform::open_window(settings->web_url);
    if (!window) {
        gx::platform::report_start_failure(window.error());
        return 1;
    }
    return run_program(**window, std::move(*settings), Pushes::OneAFrame);
}
