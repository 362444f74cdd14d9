/*
 * Runs the program's window as a GTK application with a web page inside. Activation builds the
 * window, its first frame triggers setup, and only a successful setup leads to the page being
 * created and loaded. One Running object holds the state of a run and is the data pointer of the
 * GTK callbacks; calls such as emit_state and exit_loop reach it by posting to the main loop.
 * Window closing, signals and the end of the session meet in request_exit, where the events object
 * decides whether the loop ends.
 */
#include "platform/linux/gtk_shell.h"

#include "platform/linux/glib_ptr.h"
#include "platform/linux/idle_heap_trim.h"
#include "platform/linux/main_thread.h"
#include "platform/linux/main_window.h"
#include "platform/linux/opener.h"
#include "platform/linux/page_view.h"

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace gx::platform {

/// One run of the event loop; touched on the window's thread only.
struct GtkShell::Running {
    GtkShell& shell;
    ShellEvents& events;
    GtkApplication* application = nullptr;
    std::unique_ptr<MainWindow> window;
    IdleHeapTrim heap_trim;
    // Null until setup has succeeded; snapshots emitted before then are dropped.
    std::unique_ptr<PageView> page;
    /// Startup ran here: this process is the one instance, not a hand-over.
    bool primary = false;
    // Guards the events object: until on_setup succeeds it gets no close, focus, exit or
    // final-exit call.
    bool set_up = false;
    // Set when the loop is told to quit. Callbacks may still arrive before it returns, so they
    // test this flag.
    bool ending = false;
    int exit_code = 0;
    // Signal sources that hold a pointer to this object, so run() removes them before destroying
    // it.
    std::vector<guint> sources;

    Running(GtkShell& shell_, ShellEvents& events_) : shell(shell_), events(events_) {}

    void end_loop(int code)
    {
        ending = true;
        exit_code = code;
        g_application_quit(G_APPLICATION(application));
    }

    /// A request from outside to end the event loop (last window closed, a signal,
    /// the desktop session ending): the program decides.
    void request_exit()
    {
        if (ending)
            return;
        // Before setup there is nobody to ask, so the request is granted at once with code 0.
        if (!set_up) {
            end_loop(0);
            return;
        }
        if (events.on_exit_requested() == ExitDecision::LetThrough)
            end_loop(0);
    }

    void trace(const char* what, const std::string& detail = {}) const
    {
        if (shell.options_.trace_startup)
            std::fprintf(stderr, "startup: %s %.3f%s\n", what, static_cast<double>(g_get_monotonic_time()) / 1000.0,
                         detail.c_str());
    }

    void on_first_frame();
    void open_page();
};

namespace {

// Called from the main loop and not inside the signal handler, so ordinary code may run here.
// Keeping the source lets a second signal ask again after a refusal, and keeps its id valid for
// the removal in run().
gboolean on_exit_signal(gpointer data)
{
    static_cast<GtkShell::Running*>(data)->request_exit();
    return G_SOURCE_CONTINUE;
}

} // namespace

void GtkShell::Running::on_first_frame()
{
    trace("first_frame");
    // A failed setup ends the loop with code 1 and leaves set_up false, so on_final_exit is
    // skipped.
    if (auto setup = events.on_setup(); !setup) {
        std::fprintf(stderr, "glyphix: %s\n", setup.error().c_str());
        end_loop(1);
        return;
    }
    set_up = true;
    open_page();
}

void GtkShell::Running::open_page()
{
    PageViewOptions options;
    options.page = shell.options_.page;
    options.web_url = shell.options_.web_url;
    options.developer_extras = shell.options_.developer_extras;
    options.trace_paints = shell.options_.trace_paints;
    options.software_rendering = shell.options_.software_rendering;
    PageBridgeEvents bridge;
    bridge.on_command = [this](const std::string& name, const nlohmann::json& args, Responder respond) {
        // Still answered while closing, so that the caller is not left waiting for a reply.
        if (ending) {
            respond(ShellReply::refused("the program is closing"));
            return;
        }
        heap_trim.note_work();
        events.on_command(name, args, std::move(respond));
    };
    bridge.on_first_screen = [this](const std::vector<std::string>& fonts) {
        std::string detail = " fonts=";
        // Fonts A and B are traced as " fonts=A,B".
        for (std::size_t i = 0; i < fonts.size(); ++i)
            detail += (i ? "," : "") + fonts[i];
        trace("first_screen", detail);
        if (window)
            window->reveal_page();
    };
    page = std::make_unique<PageView>(options, std::move(bridge));
    window->attach_page(page->widget());
    page->load();
}

namespace {

// Returning TRUE keeps GTK from destroying the window, which Running owns. It is only hidden, and
// stays hidden if the program then refuses to exit.
gboolean on_close_request(GtkWindow* window, gpointer data)
{
    auto& running = *static_cast<GtkShell::Running*>(data);
    if (running.set_up && running.events.on_close_requested() == CloseDecision::Prevent)
        return TRUE;
    // The window closes; losing the last window asks to end the event loop.
    gtk_widget_set_visible(GTK_WIDGET(window), FALSE);
    running.request_exit();
    return TRUE;
}

void on_active_changed(GObject* window, GParamSpec*, gpointer data)
{
    auto& running = *static_cast<GtkShell::Running*>(data);
    // The property changes when focus is lost as well; only gaining it is passed on.
    if (running.set_up && !running.ending && gtk_window_is_active(GTK_WINDOW(window)))
        running.events.on_focus();
}

void on_startup(GApplication* application, gpointer data)
{
    auto& running = *static_cast<GtkShell::Running*>(data);
    // GTK emits startup only in the primary instance. A second start hands its activation to the
    // first, so there this stays false and run() returns the application's own status.
    running.primary = true;
    // The window may be hidden while the program quits; the loop ends only when it says so.
    g_application_hold(application);
    for (int signal_number : {SIGTERM, SIGINT, SIGHUP})
        running.sources.push_back(g_unix_signal_add(signal_number, on_exit_signal, &running));
    // Both keys go through the window's close action, so they raise the same close request as the
    // close button and the program can prevent it.
    const char* close_keys[] = {"<Control>w", "<Control>q", nullptr};
    gtk_application_set_accels_for_action(GTK_APPLICATION(application), "window.close", close_keys);
}

void on_activate(GApplication* application, gpointer data)
{
    auto& running = *static_cast<GtkShell::Running*>(data);
    if (running.window) {
        // A second start: bring the running window to the front, nothing else.
        if (!running.ending)
            gtk_window_present(running.window->window());
        return;
    }
    running.window = std::make_unique<MainWindow>(GTK_APPLICATION(application), [&running] { running.on_first_frame(); });
    GtkWindow* window = running.window->window();
    g_signal_connect(window, "close-request", G_CALLBACK(on_close_request), &running);
    g_signal_connect(window, "notify::is-active", G_CALLBACK(on_active_changed), &running);
    gtk_window_present(window);
}

void on_query_end(GtkApplication*, gpointer data)
{
    static_cast<GtkShell::Running*>(data)->request_exit();
}

bool session_bus_reachable()
{
    GError* raw = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &raw);
    // Takes ownership of whatever error was set; on success it holds null and frees nothing.
    GErrorPtr error(raw);
    if (!bus) {
        std::fprintf(stderr, "glyphix: cannot open the window without a D-Bus session bus: %s\n",
                     error ? error->message : "unknown error");
        return false;
    }
    // The connection is shared within the process; this gives back only the reference taken here.
    g_object_unref(bus);
    return true;
}

} // namespace

GtkShell::GtkShell(GtkShellOptions options) : options_(std::move(options)) {}

GtkShell::~GtkShell() = default;

int GtkShell::run(ShellEvents& events)
{
    if (!gtk_init_check()) {
        std::fprintf(stderr, "glyphix: %s\n", no_display_text);
        return 1;
    }
    // Without a session bus WebKit can end up without its sandbox; never start it so.
    if (!session_bus_reachable())
        return 1;

    running_ = std::make_unique<Running>(*this, events);
    Running& running = *running_;
    running.trace("rendering", std::string(options_.software_rendering ? " software" : " gpu") + " renderer=" +
                                   (options_.renderer.empty() ? "none" : options_.renderer));
    running.application = gtk_application_new(options_.application_id.c_str(), G_APPLICATION_DEFAULT_FLAGS);
    // Without registration the session manager's query-end signal would not arrive.
    g_object_set(running.application, "register-session", TRUE, nullptr);
    g_signal_connect(running.application, "startup", G_CALLBACK(on_startup), &running);
    g_signal_connect(running.application, "activate", G_CALLBACK(on_activate), &running);
    g_signal_connect(running.application, "query-end", G_CALLBACK(on_query_end), &running);

    // A fixed argument list keeps the program's real command line away from GTK's own option
    // parsing.
    char program_name[] = "glyphix";
    char* argv[] = {program_name, nullptr};
    loop_running_ = true;
    int status = g_application_run(G_APPLICATION(running.application), 1, argv);
    loop_running_ = false;

    int exit_code = status;
    if (running.primary) {
        exit_code = running.exit_code;
        if (running.set_up)
            events.on_final_exit();
    }
    // Order matters: the sources go first because they point at Running, and running_ is cleared
    // last, so that work posted to the loop later finds it null and does nothing.
    for (guint source : running.sources)
        g_source_remove(source);
    running.window.reset();
    running.page.reset();
    g_object_unref(running.application);
    running_.reset();
    return exit_code;
}

void GtkShell::dispatch(std::function<void()> work)
{
    post_to_main_loop(std::move(work));
}

void GtkShell::emit_state(std::string snapshot_json)
{
    post_to_main_loop([this, json = std::move(snapshot_json)] {
        // Looked up when the work runs, not when it is posted, because the page may appear or
        // vanish in between.
        if (running_ && running_->page) {
            running_->heap_trim.note_work();
            running_->page->emit_state(json);
        }
    });
}

void GtkShell::hide_windows()
{
    run_on_main_loop([this] {
        if (!running_ || !running_->application)
            return;
        for (GList* item = gtk_application_get_windows(running_->application); item; item = item->next)
            gtk_widget_set_visible(GTK_WIDGET(item->data), FALSE);
    });
}

std::expected<void, std::string> GtkShell::open_uri(const std::string& url)
{
    return open_in_browser(url);
}

// True means the request was posted, not that the loop has ended; false means no loop is running
// to receive it.
bool GtkShell::exit_loop(int exit_code)
{
    if (!loop_running_)
        return false;
    post_to_main_loop([this, exit_code] {
        if (running_)
            running_->end_loop(exit_code);
    });
    return true;
}

GtkShellOptions shell_options_from_environment(std::string web_url)
{
    // Only the exact text "1" switches a flag on; "true", "01" or an unset variable leaves it off.
    auto flag = [](const char* name) {
        const char* value = std::getenv(name);
        return value && std::string_view(value) == "1";
    };
    GtkShellOptions options;
    options.web_url = std::move(web_url);
    options.developer_extras = flag("GLYPHIX_DEVTOOLS");
    options.trace_startup = flag("GLYPHIX_TRACE_STARTUP");
    options.trace_paints = flag("GLYPHIX_TRACE_PAINTS");
    return options;
}

} // namespace gx::platform
