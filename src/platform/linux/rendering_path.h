#pragma once

#include <string>

namespace gx::platform {

/// How the window draws. With a GPU, GTK's and WebKit's own GL paths. With software GL
/// (llvmpipe under Xvfb, in most virtual machines and on remote desktops) or none, GTK's
/// cairo renderer and WebKit without its compositor, which there show the page sooner and
/// in less memory.
struct RenderingPath {
    bool software = false;
    /// The GL renderer's own name; empty when the display has no GL.
    std::string renderer;
};

/// Asks the display's GL which renderer it has and, for software GL, has GTK draw with
/// cairo (unless the member set GSK_RENDERER) and keeps its frame buffers in the heap.
/// Call once GTK is initialised and before the program starts other threads: it may set
/// an environment variable.
RenderingPath choose_rendering_path();

} // namespace gx::platform
