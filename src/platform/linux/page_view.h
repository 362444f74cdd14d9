#pragma once

#include "platform/linux/page_bridge.h"

#include <gio/gio.h>

#include <memory>
#include <string>

typedef struct _GtkWidget GtkWidget;
typedef struct _WebKitWebView WebKitWebView;

namespace gx::platform {

struct PageViewOptions {
    /// The page to serve; the compiled-in page unless a test gives its own.
    GResource* page = nullptr;
    /// window.gxSettings.webUrl.
    std::string web_url;
    /// Developer tools and the context menu (GLYPHIX_DEVTOOLS=1).
    bool developer_extras = false;
    /// Paint timings from inside the page on standard error (GLYPHIX_TRACE_PAINTS=1).
    bool trace_paints = false;
    /// Without WebKit's compositor, for software GL.
    bool software_rendering = false;
};

/// The web view that shows the page. Navigation away from the page never happens
/// in it: web addresses go to the default browser, everything else is dropped.
class PageView {
public:
    PageView(const PageViewOptions& options, PageBridgeEvents events);
    ~PageView();
    PageView(const PageView&) = delete;
    PageView& operator=(const PageView&) = delete;

    [[nodiscard]] GtkWidget* widget() const;
    [[nodiscard]] WebKitWebView* view() const { return view_; }
    void load();
    /// The snapshot to the page ("gx:state"). Window's thread only.
    void emit_state(const std::string& snapshot_json);

private:
    WebKitWebView* view_; // one reference held; the widget tree holds its own
    std::unique_ptr<PageBridge> bridge_;
    unsigned long load_handler_ = 0;
};


} // namespace gx::platform
