/* The floor of the window benchmark: the least a GTK 4 program showing a WebKitGTK
 * page can do — one window, one web view, an empty page. It reports its first frame
 * and the page's first drawn screen exactly as glyphix does (GLYPHIX_TRACE_STARTUP). */
#include <gtk/gtk.h>
#include <webkit/webkit.h>
#include <stdio.h>

static const char *shown_script =
    "window.addEventListener('load', () => { void document.body?.offsetHeight;"
    " document.fonts.ready.then(() => requestAnimationFrame(() => requestAnimationFrame(() =>"
    " window.webkit.messageHandlers.gxShown.postMessage({}))));}, { once: true });";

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

static void on_activate(GtkApplication *application, gpointer data)
{
    (void)data;
    GtkWidget *window = gtk_application_window_new(application);
    gtk_window_set_default_size(GTK_WINDOW(window), 1000, 720);
    WebKitUserContentManager *content = webkit_user_content_manager_new();
    WebKitUserScript *script = webkit_user_script_new(shown_script, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, NULL, NULL);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
    g_signal_connect(content, "script-message-received::gxShown", G_CALLBACK(on_shown), NULL);
    webkit_user_content_manager_register_script_message_handler(content, "gxShown", NULL);
    GtkWidget *view = g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", content, NULL);
    g_object_unref(content);
    gtk_window_set_child(GTK_WINDOW(window), view);
    webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), "<!doctype html><html><body></body></html>", "about:blank");
    gtk_widget_realize(window);
    g_signal_connect(gtk_widget_get_frame_clock(window), "after-paint", G_CALLBACK(on_after_paint), NULL);
    gtk_window_present(GTK_WINDOW(window));
}

int main(int argc, char **argv)
{
    GtkApplication *application = gtk_application_new("com.gx.mgr.floor", G_APPLICATION_NON_UNIQUE);
    g_signal_connect(application, "activate", G_CALLBACK(on_activate), NULL);
    int status = g_application_run(G_APPLICATION(application), argc, argv);
    g_object_unref(application);
    return status;
}
