#include "platform/linux/rendering_path.h"

#include "platform/linux/glib_ptr.h"

#include <epoxy/gl.h>
#include <gtk/gtk.h>
#include <malloc.h>

#include <array>
#include <filesystem>
#include <string_view>

namespace gx::platform {

namespace {

bool is_software_renderer(std::string_view renderer)
{
    // Mesa's CPU drivers, as they name themselves in GL_RENDERER.
    constexpr std::array<std::string_view, 4> software = {"llvmpipe", "softpipe", "swrast", "Software Rasterizer"};
    for (auto name : software)
        if (renderer.find(name) != std::string_view::npos)
            return true;
    return false;
}

/// Hardware GL runs on a DRM device (or NVIDIA's own). Without one (most virtual machines
/// and containers, a sandbox not given the GPU) GL can only be Mesa's software renderer,
/// and asking GL would load it (LLVM included) before the first frame for nothing.
bool has_gpu_device()
{
    std::error_code error;
    if (std::filesystem::directory_iterator("/dev/dri", error) != std::filesystem::directory_iterator())
        return true;
    return std::filesystem::exists("/dev/nvidiactl", error);
}

/// GL_RENDERER of a context on the default display; empty without GL.
std::string display_gl_renderer()
{
    GdkDisplay* display = gdk_display_get_default();
    if (!display)
        return {};
    GError* raw = nullptr;
    GObjectPtr<GdkGLContext> context(gdk_display_create_gl_context(display, &raw));
    GErrorPtr error(raw);
    if (!context || !gdk_gl_context_realize(context.get(), nullptr))
        return {};
    gdk_gl_context_make_current(context.get());
    const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    std::string renderer = name ? name : "";
    gdk_gl_context_clear_current();
    return renderer;
}

/// Software drawing copies the window's pixels through fresh window-sized buffers on
/// every frame. Left to malloc, each is mapped and unmapped again, and those page
/// faults cost more than the drawing: scroll frames took about 1.3 times as long.
/// Kept in the heap, the buffers are reused.
void keep_frame_buffers_in_heap()
{
    constexpr int largest_heap_block = 64 << 20; // a 4K window's buffer is 32 MiB
    constexpr int kept_free_at_top = 128 << 20;
    mallopt(M_MMAP_THRESHOLD, largest_heap_block);
    mallopt(M_TRIM_THRESHOLD, kept_free_at_top);
}

void use_software_drawing()
{
    g_setenv("GSK_RENDERER", "cairo", FALSE);
    keep_frame_buffers_in_heap();
}

} // namespace

std::optional<RenderingPath> rendering_path_without_gpu()
{
    if (has_gpu_device())
        return std::nullopt;
    // GTK would otherwise start GL (Mesa, LLVM) as it opens the display, only to draw with cairo.
    g_setenv("GDK_DEBUG", "gl-disable", FALSE);
    use_software_drawing();
    return RenderingPath{.software = true, .renderer = {}};
}

RenderingPath rendering_path_from_gl()
{
    RenderingPath path;
    path.renderer = display_gl_renderer();
    path.software = path.renderer.empty() || is_software_renderer(path.renderer);
    if (path.software)
        use_software_drawing();
    return path;
}

} // namespace gx::platform
