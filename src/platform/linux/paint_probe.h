#pragma once

typedef struct _WebKitUserContentManager WebKitUserContentManager;

namespace gx::platform {

/// Times from inside the page for the benchmarks (GLYPHIX_TRACE_PAINTS=1): when the
/// library's first rows are on screen, a heart's click until its row shows the new
/// state, a key in the search box until the list is redrawn, and the frame times of a
/// scroll. Each is written to standard error as "paint: NAME VALUE" (milliseconds).
void add_paint_probe(WebKitUserContentManager* manager);

} // namespace gx::platform
