#pragma once

#include <functional>

typedef struct _GtkApplication GtkApplication;
typedef struct _GtkWidget GtkWidget;
typedef struct _GtkWindow GtkWindow;

namespace gx::platform {

inline constexpr const char* main_window_title = "glyphix | Font Manager";
inline constexpr int main_window_width = 1000;
inline constexpr int main_window_height = 720;
inline constexpr int main_window_min_width = 900;
inline constexpr int main_window_min_height = 600;

/// The program's one window "main". It opens with a native placeholder in the page's
/// colours, painted in the first frame, so the member never waits on an empty
/// screen while WebKit starts; the page goes in underneath and the placeholder comes
/// off once the page has drawn its first screen.
class MainWindow {
public:
    /// `on_first_frame` runs once on the window's thread after the first frame is painted.
    MainWindow(GtkApplication* application, std::function<void()> on_first_frame);
    ~MainWindow();
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    [[nodiscard]] GtkWindow* window() const { return window_; }
    /// Puts the page's view under the placeholder and gives it the keyboard focus,
    /// which it keeps, and takes back whenever the window becomes active.
    void attach_page(GtkWidget* page);
    /// Takes the placeholder off; the page shows.
    void reveal_page();

private:
    static void on_after_paint(void* frame_clock, MainWindow* self);
    static void on_focus_moved(void* window, void* property, MainWindow* self);
    static void on_active_changed(void* window, void* property, MainWindow* self);
    [[nodiscard]] bool page_has_focus() const;
    GtkWindow* window_;
    GtkWidget* overlay_;
    GtkWidget* page_slot_;
    GtkWidget* placeholder_;
    std::function<void()> on_first_frame_;
    unsigned long paint_handler_ = 0;
    GtkWidget* page_ = nullptr;
    unsigned long focus_handler_ = 0;
    unsigned long active_handler_ = 0;
    unsigned int refocus_source_ = 0;
    void* frame_clock_ = nullptr;
};

} // namespace gx::platform
