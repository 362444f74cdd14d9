/* The floor of the window benchmarks: the least a GTK 4 program showing a WebKitGTK
 * page can do — one window, one default web view, an empty page. It reports its first
 * frame and the page's first drawn screen exactly as glyphix does (GLYPHIX_TRACE_STARTUP).
 * With --scroll-rows N the page is instead a plain list of N text rows, as tall as the
 * library's, in a scrolling box; the frame times of a scroll are reported as glyphix's
 * paint probe reports them ("paint: scroll_frames [ms, ...]"). */
#include <gtk/gtk.h>
#include <webkit/webkit.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static const char *shown_script =
    "window.addEventListener('load', () => { void document.body?.offsetHeight;"
    " document.fonts.ready.then(() => requestAnimationFrame(() => requestAnimationFrame(() =>"
    " window.webkit.messageHandlers.gxShown.postMessage({}))));}, { once: true });";

/* Frames from the first after a scroll event until 300 ms without one, as the paint probe counts them. */
static const char *frames_script =
    "(() => { let frames = null, last = 0;"
    " const post = (v) => window.webkit.messageHandlers.gxPaint.postMessage('scroll_frames ' + v);"
    " const frame = (prev) => (now) => { frames.push(+(now - prev).toFixed(2));"
    "   if (now - last < 300) return requestAnimationFrame(frame(now));"
    "   post(JSON.stringify(frames)); frames = null; };"
    " window.addEventListener('scroll', () => { last = performance.now(); if (frames) return; frames = [];"
    "   requestAnimationFrame((now) => requestAnimationFrame(frame(now))); }, { capture: true, passive: true });"
    "})();";

static int scroll_rows = 0;

static void trace(const char *what, const char *detail)
{
    fprintf(stderr, "startup: %s %.3f%s\n", what, (double)g_get_monotonic_time() / 1000.0, detail);
}

static void on_after_paint(GdkFrameClock *clock, gpointer data)
{
    g_signal_handlers_disconnect_by_func(clock, on_after_paint, data);
    trace("first_frame", "");
}

static void on_shown(WebKitUserContentManager *manager, JSCValue *value, gpointer data)
{
    (void)manager; (void)value; (void)data;
    trace("first_screen", " fonts=");
}

static void on_paint(WebKitUserContentManager *manager, JSCValue *value, gpointer data)
{
    (void)manager; (void)data;
    char *text = jsc_value_to_string(value);
    fprintf(stderr, "paint: %s\n", text);
    g_free(text);
}

/* Rows of a name and a line of sample text, 160 px each like the library's. */
static char *plain_rows_page(int rows)
{
    GString *page = g_string_new(
        "<!doctype html><html><head><style>body{margin:0;font:15px sans-serif}"
        "#list{height:100vh;overflow:auto}.row{height:143px;padding:8px 24px;border-bottom:1px solid #ddd}"
        ".sample{font-size:32px}</style></head><body><div id=list>");
    for (int i = 0; i < rows; i++)
        g_string_append_printf(page,
                               "<div class=row><p>Font %d</p>"
                               "<p class=sample>เป็นมนุษย์สุดประเสริฐเลิศคุณค่า The quick brown fox %d</p></div>",
                               i + 1, i + 1);
    g_string_append(page, "</div></body></html>");
    return g_string_free(page, FALSE);
}

/* A script run at the start of every document and the message handler it reports to. */
static void add_reporting_script(WebKitUserContentManager *content, const char *source, const char *handler,
                                 GCallback on_message)
{
    WebKitUserScript *script = webkit_user_script_new(source, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, NULL, NULL);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
    char *signal = g_strconcat("script-message-received::", handler, NULL);
    g_signal_connect(content, signal, on_message, NULL);
    g_free(signal);
    webkit_user_content_manager_register_script_message_handler(content, handler, NULL);
}

static void on_activate(GtkApplication *application, gpointer data)
{
    (void)data;
    GtkWidget *window = gtk_application_window_new(application);
    gtk_window_set_default_size(GTK_WINDOW(window), 1000, 720);
    WebKitUserContentManager *content = webkit_user_content_manager_new();
    add_reporting_script(content, shown_script, "gxShown", G_CALLBACK(on_shown));
    if (scroll_rows > 0)
        add_reporting_script(content, frames_script, "gxPaint", G_CALLBACK(on_paint));
    GtkWidget *view = g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", content, NULL);
    g_object_unref(content);
    gtk_window_set_child(GTK_WINDOW(window), view);
    if (scroll_rows > 0) {
        char *page = plain_rows_page(scroll_rows);
        webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), page, "about:blank");
        g_free(page);
        gtk_window_set_title(GTK_WINDOW(window), "glyphix floor");
    } else {
        webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), "<!doctype html><html><body></body></html>", "about:blank");
    }
    gtk_widget_realize(window);
    g_signal_connect(gtk_widget_get_frame_clock(window), "after-paint", G_CALLBACK(on_after_paint), NULL);
    gtk_window_present(GTK_WINDOW(window));
}

int main(int argc, char **argv)
{
    if (argc >= 3 && strcmp(argv[1], "--scroll-rows") == 0) {
        scroll_rows = atoi(argv[2]);
        argv[2] = argv[0];
        argv += 2;
        argc -= 2;
    }
    GtkApplication *application = gtk_application_new("com.gx.mgr.floor", G_APPLICATION_NON_UNIQUE);
    g_signal_connect(application, "activate", G_CALLBACK(on_activate), NULL);
    int status = g_application_run(G_APPLICATION(application), argc, argv);
    g_object_unref(application);
    return status;
}
