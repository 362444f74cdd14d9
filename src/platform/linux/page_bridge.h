#pragma once

#include "platform/row_changes.h"
#include "platform/window_shell.h"

#include <functional>
#include <string>

typedef struct _WebKitUserContentManager WebKitUserContentManager;
typedef struct _WebKitWebView WebKitWebView;

namespace gx::platform {

/// What the page's side of the bridge reports to the shell, on the window's thread.
struct PageBridgeEvents {
    /// A command from the page; `respond` may be called from any thread, once.
    std::function<void(const std::string& name, const nlohmann::json& args, Responder respond)> on_command;
    /// The page has drawn its first screen; `fonts` names the font families it loaded.
    std::function<void(const std::vector<std::string>& fonts)> on_first_screen;
};

/// The page's one way to the back end: window.webkit.messageHandlers.gx.postMessage
/// ({command, args}) answering a promise of {ok} | {error} | {refused}, the event
/// "gx:state" on window, and window.gxSettings defined before any page script.
class PageBridge {
public:
    PageBridge(WebKitUserContentManager* manager, const std::string& web_url, PageBridgeEvents events);
    ~PageBridge();
    PageBridge(const PageBridge&) = delete;
    PageBridge& operator=(const PageBridge&) = delete;

    /// Dispatches "gx:state" with the snapshot on the page's window. Rows the page
    /// already has are not sent again, only those that changed: the page's side puts
    /// its copy back, so every event still carries the whole snapshot. Window's thread only.
    void emit_state(WebKitWebView* view, const std::string& snapshot_json);
    /// The page starts afresh (a new document): the next snapshot sends its rows.
    void forget_rows() { rows_sent_.forget(); }

private:
    SentRows rows_sent_;
    WebKitUserContentManager* manager_;
    PageBridgeEvents events_;
    unsigned long command_handler_ = 0;
    unsigned long shown_handler_ = 0;
};

} // namespace gx::platform
