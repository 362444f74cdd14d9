#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace gx::testing {

/// The test session's X display, looked at and acted on the way a desktop would:
/// finding windows by title, asking one to close (as a window manager's close button
/// does), moving the focus, and taking screenshots.
class X11Desktop {
public:
    static std::optional<X11Desktop> open();
    X11Desktop(X11Desktop&& other) noexcept;
    X11Desktop& operator=(X11Desktop&&) = delete;
    ~X11Desktop();

    struct Geometry {
        int width = 0;
        int height = 0;
    };

    /// Mapped top-level windows whose title is `title`.
    std::vector<unsigned long> windows_titled(const std::string& title);
    [[nodiscard]] std::optional<Geometry> geometry(unsigned long window);
    [[nodiscard]] bool is_viewable(unsigned long window);
    /// The window that has the keyboard focus (or its top-level ancestor).
    [[nodiscard]] unsigned long focused_top_level();
    /// Gives the focus to the root window, so no program has it.
    void focus_nobody();
    /// Sends WM_DELETE_WINDOW, which is what a window manager does on its close button.
    void ask_to_close(unsigned long window);
    /// Writes the window's current content as a PNG.
    bool screenshot(unsigned long window, const std::filesystem::path& png);
    /// Fraction of sampled pixels that are neither white nor the page's black.
    double coloured_fraction(const std::filesystem::path& png);

    struct Box {
        int left = 0;
        int top = 0;
        int right = 0;
        int bottom = 0;
    };
    /// What is drawn in `box` of a screenshot, as fractions of its sampled pixels: near
    /// black (glyphs of a rendered sample) and mid grey (the page's small grey texts).
    struct Ink {
        double dark = 0;
        double grey = 0;
    };
    Ink ink(const std::filesystem::path& png, Box box);

private:
    explicit X11Desktop(void* display) : display_(display) {}
    unsigned long top_level_of(unsigned long window);
    void* display_;
};

} // namespace gx::testing
