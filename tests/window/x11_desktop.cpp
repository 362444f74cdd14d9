/*
 * Watches and drives windows on an X server over one Xlib connection, which the object owns and
 * closes at its end. Windows are found by title in the tree below the root, and the ids that come
 * back serve as handles for size, focus, close requests and screenshots. Pixel measures read a PNG
 * from disk, not the screen, so a screenshot has to be written before it can be measured. Calls
 * that change focus or send an event finish with XSync, so the server has handled them on return.
 */
#include "x11_desktop.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cairo-xlib.h>
#include <cairo.h>

#include <algorithm>
#include <functional>

namespace gx::testing {

namespace {
Display* as_display(void* display)
{
    return static_cast<Display*>(display);
}

// Window title from _NET_WM_NAME, empty if the window has none of type UTF8_STRING. The length of
// 1024 counts 32-bit units, so a title is cut after 4096 bytes.
std::string title_of(Display* display, Window window)
{
    Atom net_wm_name = XInternAtom(display, "_NET_WM_NAME", False);
    Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    std::string title;
    if (XGetWindowProperty(display, window, net_wm_name, 0, 1024, False, utf8, &type, &format, &count, &after, &data) ==
            Success &&
        data) {
        title.assign(reinterpret_cast<char*>(data), count);
        XFree(data);
    }
    return title;
}
} // namespace

// Connects to the server that DISPLAY names; empty when no connection can be made.
std::optional<X11Desktop> X11Desktop::open()
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return std::nullopt;
    return X11Desktop(display);
}

X11Desktop::X11Desktop(X11Desktop&& other) noexcept : display_(other.display_)
{
    // The moved-from object must forget the connection, or its destructor would close it under the
    // new owner.
    other.display_ = nullptr;
}

X11Desktop::~X11Desktop()
{
    if (display_)
        XCloseDisplay(as_display(display_));
}

// Searches two levels below the root, so a window is found both as a direct child and inside a
// window manager's frame. The root itself (depth 0) is never a match, and neither is an unmapped
// window.
std::vector<unsigned long> X11Desktop::windows_titled(const std::string& title)
{
    Display* display = as_display(display_);
    std::vector<unsigned long> found;
    std::function<void(Window, int)> walk = [&](Window window, int depth) {
        if (depth > 0 && title_of(display, window) == title && is_viewable(window))
            found.push_back(window);
        if (depth >= 2)
            return;
        Window root = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(display, window, &root, &parent, &children, &count))
            return;
        for (unsigned int i = 0; i < count; ++i)
            walk(children[i], depth + 1);
        if (children)
            XFree(children);
    };
    walk(DefaultRootWindow(display), 0);
    return found;
}

std::optional<X11Desktop::Geometry> X11Desktop::geometry(unsigned long window)
{
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(as_display(display_), window, &attributes))
        return std::nullopt;
    return Geometry{attributes.width, attributes.height};
}

// IsViewable needs the window and all its ancestors to be mapped; one that is merely covered by
// others still counts.
bool X11Desktop::is_viewable(unsigned long window)
{
    XWindowAttributes attributes{};
    return XGetWindowAttributes(as_display(display_), window, &attributes) && attributes.map_state == IsViewable;
}

// Climbs from parent to parent up to the direct child of the root. For root > A > B, both A and B
// give A; the root gives itself, and a failed query gives 0.
unsigned long X11Desktop::top_level_of(unsigned long window)
{
    Display* display = as_display(display_);
    Window root_window = DefaultRootWindow(display);
    Window current = window;
    while (current && current != root_window) {
        Window root = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(display, current, &root, &parent, &children, &count))
            return 0;
        if (children)
            XFree(children);
        if (parent == root_window)
            return current;
        current = parent;
    }
    return current;
}

unsigned long X11Desktop::focused_top_level()
{
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(as_display(display_), &focus, &revert);
    // These two are special focus values, not windows whose parents could be walked.
    if (focus == PointerRoot || focus == None)
        return 0;
    return top_level_of(focus);
}

void X11Desktop::focus_nobody()
{
    Display* display = as_display(display_);
    XSetInputFocus(display, PointerRoot, RevertToPointerRoot, CurrentTime);
    XSync(display, False);
}

// Sends the message a window manager sends for its close button. It is only a request: the program
// decides what to do, and the window may still exist on return.
void X11Desktop::ask_to_close(unsigned long window)
{
    Display* display = as_display(display_);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server delivers the event to the client that created the
    // window.
    XSendEvent(display, window, False, NoEventMask, &event);
    XSync(display, False);
}

bool X11Desktop::screenshot(unsigned long window, const std::filesystem::path& png)
{
    Display* display = as_display(display_);
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display, window, &attributes))
        return false;
    cairo_surface_t* source =
        cairo_xlib_surface_create(display, window, attributes.visual, attributes.width, attributes.height);
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, attributes.width, attributes.height);
    cairo_t* cr = cairo_create(image);
    cairo_set_source_surface(cr, source, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    std::filesystem::create_directories(png.parent_path());
    bool written = cairo_surface_write_to_png(image, png.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(image);
    cairo_surface_destroy(source);
    return written;
}

namespace {
/// Calls `visit(red, green, blue)` for every fourth pixel of `box` in both directions
/// (the whole image without one); false when the PNG cannot be read.
bool sample_pixels(const std::filesystem::path& png, std::optional<X11Desktop::Box> box,
                   const std::function<void(int, int, int)>& visit)
{
    // Cairo reports failure through an error surface, not a null pointer, hence the status check.
    cairo_surface_t* image = cairo_image_surface_create_from_png(png.c_str());
    if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(image);
        return false;
    }
    const int width = cairo_image_surface_get_width(image);
    const int height = cairo_image_surface_get_height(image);
    const int stride = cairo_image_surface_get_stride(image);
    const unsigned char* data = cairo_image_surface_get_data(image);
    const auto area = box.value_or(X11Desktop::Box{0, 0, width, height});
    // The box is clipped to the image, with right and bottom exclusive; a box wholly outside
    // visits nothing, yet the result is true.
    for (int y = std::max(area.top, 0); y < std::min(area.bottom, height); y += 4) {
        for (int x = std::max(area.left, 0); x < std::min(area.right, width); x += 4) {
            const unsigned char* pixel = data + y * stride + x * 4;
            // On a little-endian machine the bytes lie as blue, green, red, so they are read
            // backwards.
            visit(pixel[2], pixel[1], pixel[0]);
        }
    }
    cairo_surface_destroy(image);
    return true;
}
} // namespace

// Share of sampled pixels that are neither near black nor near white, greys included: a channel
// sum from 37 to 749. Grey 128 gives 384 and counts; white gives 765 and does not. An unreadable
// PNG yields 0.
double X11Desktop::coloured_fraction(const std::filesystem::path& png)
{
    int sampled = 0;
    int coloured = 0;
    sample_pixels(png, std::nullopt, [&](int red, int green, int blue) {
        const int sum = red + green + blue;
        ++sampled;
        if (sum < 3 * 250 && sum > 3 * 12)
            ++coloured;
    });
    return sampled ? static_cast<double>(coloured) / sampled : 0;
}

// Shares of dark and mid-grey pixels in the box. (40, 40, 40) is dark, (120, 130, 125) is grey;
// (70, 70, 70) and a strong red such as (220, 30, 30) are neither, but still count in the total.
X11Desktop::Ink X11Desktop::ink(const std::filesystem::path& png, Box box)
{
    int sampled = 0;
    int dark = 0;
    int grey = 0;
    sample_pixels(png, box, [&](int red, int green, int blue) {
        const int darkest = std::min({red, green, blue});
        const int lightest = std::max({red, green, blue});
        ++sampled;
        if (lightest < 60)
            ++dark;
        else if (darkest >= 80 && lightest < 200)
            ++grey;
    });
    if (sampled == 0)
        return {};
    return {static_cast<double>(dark) / sampled, static_cast<double>(grey) / sampled};
}

} // namespace gx::testing
