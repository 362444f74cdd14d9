#include "platform/linux/main_window.h"

#include "platform/linux/main_thread.h"

#include <gtk/gtk.h>

namespace gx::platform {

namespace {

// The page's frame: a black header bar of 56 px over a white body.
constexpr const char* placeholder_css = R"CSS(
.gx-placeholder { background-color: white; }
.gx-placeholder-header { background-color: rgb(8, 8, 8); min-height: 56px; }
.gx-page-slot { background-color: white; }
)CSS";

void install_placeholder_style()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    GtkCssProvider* provider = gtk_css_provider_new();
    gtk_css_provider_load_from_data(provider, placeholder_css, -1);
    gtk_style_context_add_provider_for_display(gdk_display_get_default(), GTK_STYLE_PROVIDER(provider),
                                               GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_object_unref(provider);
}

GtkWidget* make_placeholder()
{
    GtkWidget* placeholder = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_widget_add_css_class(placeholder, "gx-placeholder");
    GtkWidget* header = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
    gtk_widget_add_css_class(header, "gx-placeholder-header");
    gtk_box_append(GTK_BOX(placeholder), header);
    gtk_widget_set_hexpand(placeholder, TRUE);
    gtk_widget_set_vexpand(placeholder, TRUE);
    return placeholder;
}

} // namespace

MainWindow::MainWindow(GtkApplication* application, std::function<void()> on_first_frame)
    : on_first_frame_(std::move(on_first_frame))
{
    install_placeholder_style();
    window_ = GTK_WINDOW(gtk_application_window_new(application));
    gtk_widget_set_name(GTK_WIDGET(window_), "main");
    gtk_window_set_title(window_, main_window_title);
    gtk_window_set_default_size(window_, main_window_width, main_window_height);
    gtk_widget_set_size_request(GTK_WIDGET(window_), main_window_min_width, main_window_min_height);

    overlay_ = gtk_overlay_new();
    page_slot_ = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_widget_add_css_class(page_slot_, "gx-page-slot");
    gtk_overlay_set_child(GTK_OVERLAY(overlay_), page_slot_);
    placeholder_ = make_placeholder();
    gtk_overlay_add_overlay(GTK_OVERLAY(overlay_), placeholder_);
    gtk_window_set_child(window_, overlay_);

    // The frame clock exists once the window is realized.
    gtk_widget_realize(GTK_WIDGET(window_));
    frame_clock_ = gtk_widget_get_frame_clock(GTK_WIDGET(window_));
    paint_handler_ = g_signal_connect(frame_clock_, "after-paint", G_CALLBACK(on_after_paint), this);
}

MainWindow::~MainWindow()
{
    if (paint_handler_)
        g_signal_handler_disconnect(frame_clock_, paint_handler_);
    if (refocus_source_)
        g_source_remove(refocus_source_);
    for (unsigned long handler : {focus_handler_, active_handler_})
        if (handler)
            g_signal_handler_disconnect(window_, handler);
    gtk_window_destroy(window_);
}

void MainWindow::on_after_paint(void*, MainWindow* self)
{
    g_signal_handler_disconnect(self->frame_clock_, self->paint_handler_);
    self->paint_handler_ = 0;
    // Heavy work (setup, WebKit) waits until this frame is on the screen.
    post_to_main_loop(std::move(self->on_first_frame_));
}

void MainWindow::attach_page(GtkWidget* page)
{
    gtk_widget_set_hexpand(page, TRUE);
    gtk_widget_set_vexpand(page, TRUE);
    gtk_box_append(GTK_BOX(page_slot_), page);
    page_ = page;
    // The page is the window's only control: keys typed at once go to it, and the
    // focus never rests anywhere else (the page itself cycles Tab within it).
    focus_handler_ = g_signal_connect(window_, "notify::focus-widget", G_CALLBACK(on_focus_moved), this);
    active_handler_ = g_signal_connect(window_, "notify::is-active", G_CALLBACK(on_active_changed), this);
    gtk_widget_grab_focus(page_);
}

bool MainWindow::page_has_focus() const
{
    GtkWidget* focus = gtk_window_get_focus(window_);
    return focus && (focus == page_ || gtk_widget_is_ancestor(focus, page_));
}

void MainWindow::on_focus_moved(void*, void*, MainWindow* self)
{
    if (self->page_has_focus() || self->refocus_source_)
        return;
    // Not from inside the notification that moved it.
    self->refocus_source_ = g_idle_add_once(
        [](gpointer data) {
            auto* window = static_cast<MainWindow*>(data);
            window->refocus_source_ = 0;
            if (!window->page_has_focus())
                gtk_widget_grab_focus(window->page_);
        },
        self);
}

void MainWindow::on_active_changed(void*, void*, MainWindow* self)
{
    // Back to the window: the page has the focus again, and its last control with it.
    if (gtk_window_is_active(self->window_))
        gtk_widget_grab_focus(self->page_);
}

void MainWindow::reveal_page()
{
    if (!placeholder_)
        return;
    gtk_overlay_remove_overlay(GTK_OVERLAY(overlay_), placeholder_);
    placeholder_ = nullptr;
}

} // namespace gx::platform
