#pragma once

#include "platform/page_document.h"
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
/// ({command, args}) answering a promise of the JSON text of {ok} | {error} | {refused},
/// the event "gx:state" on window, and window.gxSettings defined before any page script.
class PageBridge {
public:
    PageBridge(WebKitUserContentManager* manager, const std::string& web_url, PageBridgeEvents events);
    ~PageBridge();
    PageBridge(const PageBridge&) = delete;
    PageBridge& operator=(const PageBridge&) = delete;

    /// Dispatches "gx:state" with the snapshot on the page's window. Rows the page
    /// already has are not sent again, only those that changed: the page's side puts
    /// its copy back, so every event still carries the whole snapshot. Nothing is sent
    /// to a document that has not asked for the state yet: it is not listening, and
    /// the answer it gets carries the newest state. Window's thread only.
    void emit_state(WebKitWebView* view, const std::string& snapshot_json);
    /// The page starts afresh: it has none of the rows and has not asked for the state.
    void new_document();
    /// A command from the page, passed on to the program. Window's thread only.
    void on_command(const std::string& name, const nlohmann::json& args, Responder respond);

private:
    PageDocument document_;
    WebKitUserContentManager* manager_;
    PageBridgeEvents events_;
    unsigned long command_handler_ = 0;
    unsigned long shown_handler_ = 0;
};

} // namespace gx::platform
