#pragma once

#include "platform/window_shell.h"

#include <gio/gio.h>

#include <atomic>
#include <memory>
#include <string>

namespace gx::platform {

inline constexpr const char* no_display_text =
    "cannot open the window: no display (DISPLAY or WAYLAND_DISPLAY); run with --headless for the terminal interface";

struct GtkShellOptions {
    std::string application_id = "com.gx.mgr";
    /// The web site's base address, handed to the page as window.gxSettings.webUrl.
    std::string web_url;
    /// The page to show; the compiled-in page when null.
    GResource* page = nullptr;
    bool developer_extras = false;
    /// Writes "startup: …" lines with monotonic times of the first frame and of the
    /// page's first screen to standard error (GLYPHIX_TRACE_STARTUP=1).
    bool trace_startup = false;
    /// Paint timings from inside the page for the benchmarks (GLYPHIX_TRACE_PAINTS=1).
    bool trace_paints = false;
    /// The page is drawn without WebKit's compositor (software GL or none; see rendering_path.h).
    bool software_rendering = false;
    /// The display's GL renderer, for the start-up trace.
    std::string renderer;
};

/// The desktop window: a GtkApplication (one instance per desktop session; a second
/// start hands over to the first through D-Bus and focuses its window) with one
/// window "main" showing the page in a WebKitWebView.
class GtkShell final : public WindowShell {
public:
    explicit GtkShell(GtkShellOptions options);
    ~GtkShell() override;

    /// Fails with a clear message and exit code 1 when there is no display or no
    /// session bus (WebKit's sandbox needs the bus).
    int run(ShellEvents& events) override;
    void dispatch(std::function<void()> work) override;
    void emit_state(std::string snapshot_json) override;
    void hide_windows() override;
    std::expected<void, std::string> open_uri(const std::string& url) override;
    bool exit_loop(int exit_code) override;

    /// The state of one run of the event loop (the GTK callbacks' user data).
    struct Running;

private:
    GtkShellOptions options_;
    std::unique_ptr<Running> running_;
    std::atomic<bool> loop_running_{false};
};

/// Options from the environment: GLYPHIX_DEVTOOLS=1, GLYPHIX_TRACE_STARTUP=1, GLYPHIX_TRACE_PAINTS=1.
GtkShellOptions shell_options_from_environment(std::string web_url);

} // namespace gx::platform
