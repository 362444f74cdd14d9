#include "platform/linux/page_view.h"

#include "platform/linux/opener.h"
#include "platform/linux/paint_probe.h"
#include "platform/linux/page_scheme.h"

#include <webkit/webkit.h>

#include <cstdio>
#include <string_view>

namespace gx::platform {

namespace {

/// Web addresses from the page (links, window.open) open in the browser; the page stays.
void open_outside(const char* uri)
{
    if (!uri)
        return;
    if (auto opened = open_in_browser(uri); !opened)
        std::fprintf(stderr, "window: not opened in the browser: %s\n", opened.error().c_str());
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer)
{
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
        // Nothing is downloaded into the page's view.
        auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
        if (!webkit_response_policy_decision_is_mime_type_supported(response)) {
            webkit_policy_decision_ignore(decision);
            return TRUE;
        }
        return FALSE;
    }
    auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(navigation);
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && is_page_address(uri))
        return FALSE;
    webkit_policy_decision_ignore(decision);
    if (webkit_navigation_action_is_user_gesture(action) || type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
        open_outside(uri);
    return TRUE;
}

/// window.open from a click: the browser gets the address, the page gets no window.
GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction* action, gpointer)
{
    if (webkit_navigation_action_is_user_gesture(action))
        open_outside(webkit_uri_request_get_uri(webkit_navigation_action_get_request(action)));
    return nullptr;
}

gboolean on_context_menu(WebKitWebView*, WebKitContextMenu*, WebKitHitTestResult*, gpointer)
{
    return TRUE; // no menu
}

/// A new document has none of the rows sent before it and is not listening yet.
void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data)
{
    if (event == WEBKIT_LOAD_COMMITTED)
        static_cast<PageBridge*>(data)->new_document();
}

} // namespace

PageView::PageView(const PageViewOptions& options, PageBridgeEvents events)
{
    GResource* page = options.page ? options.page : compiled_in_page();
    WebKitWebContext* context = webkit_web_context_get_default();
    // The page is one local document that never navigates: nothing is worth keeping
    // in memory once the page lets it go, least of all a preview decoded to be drawn.
    webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    static bool scheme_registered = false; // a context takes each scheme once
    if (!scheme_registered) {
        register_page_scheme(context, page);
        scheme_registered = true;
    }

    WebKitUserContentManager* content = webkit_user_content_manager_new();
    WebKitSettings* settings = webkit_settings_new();
    webkit_settings_set_enable_developer_extras(settings, options.developer_extras);
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
    webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
    if (options.software_rendering)
        webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);

    view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content,
                                         "settings", settings, nullptr));
    g_object_ref_sink(view_);
    g_object_unref(content);
    g_object_unref(settings);

    bridge_ = std::make_unique<PageBridge>(content, options.web_url, std::move(events));
    if (options.trace_paints)
        add_paint_probe(content);
    g_signal_connect(view_, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
    g_signal_connect(view_, "create", G_CALLBACK(on_create), nullptr);
    load_handler_ = g_signal_connect(view_, "load-changed", G_CALLBACK(on_load_changed), bridge_.get());
    if (!options.developer_extras)
        g_signal_connect(view_, "context-menu", G_CALLBACK(on_context_menu), nullptr);
}

PageView::~PageView()
{
    g_signal_handler_disconnect(view_, load_handler_);
    bridge_.reset();
    g_object_unref(view_);
}

GtkWidget* PageView::widget() const
{
    return GTK_WIDGET(view_);
}

void PageView::load()
{
    webkit_web_view_load_uri(view_, page_start_url);
}

void PageView::emit_state(const std::string& snapshot_json)
{
    bridge_->emit_state(view_, snapshot_json);
}

} // namespace gx::platform
