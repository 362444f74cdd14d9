#pragma once

#include <optional>
#include <string>

namespace gx::platform {

/// How the window draws. With a GPU, GTK's and WebKit's own GL paths. With software GL
/// (llvmpipe under Xvfb, in most virtual machines and on remote desktops) or none, GTK's
/// cairo renderer and WebKit without its compositor, which there show the page sooner and
/// in less memory.
struct RenderingPath {
    bool software = false;
    /// The GL renderer's own name; empty when the display has no GL or the machine no GPU
    /// device (GL is then not asked at all).
    std::string renderer;
};

/// Before GTK starts: on a machine without a GPU device, where GL can only be software,
/// the path is decided at once. GTK then draws with cairo (unless the member set
/// GSK_RENDERER), does not start GL at all (unless the member set GDK_DEBUG), and the
/// frame buffers stay in the heap. Call before any other thread exists: it sets
/// environment variables.
[[nodiscard]] std::optional<RenderingPath> rendering_path_without_gpu();

/// Once GTK is initialised, with a GPU device: asks the display's GL which renderer it
/// has and, for software GL, chooses the same drawing as above (but GL stays started).
/// Call before any other thread exists.
[[nodiscard]] RenderingPath rendering_path_from_gl();

} // namespace gx::platform
