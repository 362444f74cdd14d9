#include "platform/linux/page_bridge.h"

#include "base/json_text.h"
#include "platform/linux/glib_ptr.h"
#include "platform/linux/main_thread.h"
#include "platform/page_policy.h"
#include "platform/shell_envelope.h"

#include <webkit/webkit.h>

#include <memory>

namespace gx::platform {

namespace {

constexpr const char* command_channel = "gx";
constexpr const char* shown_channel = "gxShown";
constexpr const char* page_only[] = {"glyphix://app/*", nullptr};

// Tells the shell once the first screen is on glass in the page's own fonts: after
// the load, a forced layout (which requests the fonts), the fonts, and two frames.
constexpr const char* first_screen_script = R"JS((() => {
  const report = () => {
    const fonts = [...document.fonts].filter((f) => f.status === "loaded").map((f) => f.family.replace(/^"|"$/g, ""));
    window.webkit.messageHandlers.gxShown.postMessage({ fonts: [...new Set(fonts)] });
  };
  window.addEventListener("load", () => {
    void document.body?.offsetHeight;
    document.fonts.ready.then(() => requestAnimationFrame(() => requestAnimationFrame(report)));
  }, { once: true });
})();)JS";

// Rows left out of a snapshot are the ones the page got last, with the rows that changed
// ([[index, row], ...]) put in: the page's listeners always see a whole snapshot (and the
// very same rows array when none changed).
constexpr const char* state_event_script = R"JS(
const state = JSON.parse(snapshot);
if (rowChanges !== "") {
  const changes = JSON.parse(rowChanges);
  let rows = window.__gxRows ?? [];
  if (changes.length > 0) {
    rows = rows.slice();
    for (const [at, row] of changes) rows[at] = row;
  }
  state.fonts = rows;
}
window.__gxRows = state.fonts;
window.dispatchEvent(new CustomEvent("gx:state", { detail: state }));)JS";

void add_page_script(WebKitUserContentManager* manager, const std::string& source)
{
    WebKitUserScript* script = webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, page_only, nullptr);
    webkit_user_content_manager_add_script(manager, script);
    webkit_user_script_unref(script);
}

/// The reply to one message, kept until the back end answers; returned on the window's thread.
struct PendingReply {
    WebKitScriptMessageReply* reply;
    JSCContext* context;
    PendingReply(WebKitScriptMessageReply* r, JSCContext* c)
        : reply(webkit_script_message_reply_ref(r)), context(JSC_CONTEXT(g_object_ref(c)))
    {
    }
    ~PendingReply()
    {
        webkit_script_message_reply_unref(reply);
        g_object_unref(context);
    }
    PendingReply(const PendingReply&) = delete;
    PendingReply& operator=(const PendingReply&) = delete;

    /// The envelope goes as its JSON text, which the page parses: a string crosses to the
    /// web process as one block, where an object (the state of a 5000-font library) took
    /// a quarter of a second to copy over value by value.
    void send(const std::string& envelope_json) const
    {
        GObjectPtr<JSCValue> value(jsc_value_new_string(context, envelope_json.c_str()));
        webkit_script_message_reply_return_value(reply, value.get());
    }
};

Responder responder_for(WebKitScriptMessageReply* reply, JSCValue* message)
{
    auto pending = std::make_shared<PendingReply>(reply, jsc_value_get_context(message));
    return [pending](ShellReply answer) {
        post_to_main_loop([pending, text = base::json_text(reply_envelope(std::move(answer)))] { pending->send(text); });
    };
}

nlohmann::json json_of(JSCValue* value)
{
    GCharPtr text(jsc_value_to_json(value, 0));
    if (!text)
        return nlohmann::json();
    return nlohmann::json::parse(text.get(), nullptr, false);
}

gboolean on_command_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                             gpointer data)
{
    auto& bridge = *static_cast<PageBridge*>(data);
    Responder respond = responder_for(reply, value);
    nlohmann::json message = json_of(value);
    if (!message.is_object()) {
        respond(ShellReply::refused("not a JSON object"));
        return TRUE;
    }
    auto command = message.find("command");
    if (command == message.end() || !command->is_string()) {
        respond(ShellReply::refused("missing command name"));
        return TRUE;
    }
    nlohmann::json args = message.contains("args") ? message["args"] : nlohmann::json(nullptr);
    bridge.on_command(command->get<std::string>(), args, std::move(respond));
    return TRUE;
}

void on_shown_message(WebKitUserContentManager*, JSCValue* value, gpointer data)
{
    auto& events = *static_cast<PageBridgeEvents*>(data);
    std::vector<std::string> fonts;
    nlohmann::json message = json_of(value);
    if (message.is_object() && message.contains("fonts") && message["fonts"].is_array())
        for (const auto& family : message["fonts"])
            if (family.is_string())
                fonts.push_back(family.get<std::string>());
    if (events.on_first_screen)
        events.on_first_screen(fonts);
}

} // namespace

PageBridge::PageBridge(WebKitUserContentManager* manager, const std::string& web_url, PageBridgeEvents events)
    : manager_(WEBKIT_USER_CONTENT_MANAGER(g_object_ref(manager))), events_(std::move(events))
{
    add_page_script(manager_, page_settings_script(web_url));
    add_page_script(manager_, first_screen_script);

    command_handler_ = g_signal_connect(manager_, "script-message-with-reply-received::gx",
                                        G_CALLBACK(on_command_message), this);
    webkit_user_content_manager_register_script_message_handler_with_reply(manager_, command_channel, nullptr);
    shown_handler_ = g_signal_connect(manager_, "script-message-received::gxShown", G_CALLBACK(on_shown_message),
                                      &events_);
    webkit_user_content_manager_register_script_message_handler(manager_, shown_channel, nullptr);
}

PageBridge::~PageBridge()
{
    g_signal_handler_disconnect(manager_, command_handler_);
    g_signal_handler_disconnect(manager_, shown_handler_);
    g_object_unref(manager_);
}

void PageBridge::on_command(const std::string& name, const nlohmann::json& args, Responder respond)
{
    document_.on_command(name);
    events_.on_command(name, args, std::move(respond));
}

void PageBridge::new_document()
{
    document_.start_over();
}

void PageBridge::emit_state(WebKitWebView* view, const std::string& snapshot_json)
{
    auto to_send = document_.to_send(snapshot_json);
    if (!to_send)
        return;
    const auto& [snapshot, row_changes] = *to_send;
    // The snapshot goes in as an argument, never spliced into the script's text.
    // Arguments may only be numbers, strings and dictionaries.
    GVariantBuilder arguments;
    g_variant_builder_init(&arguments, G_VARIANT_TYPE_VARDICT);
    auto add = [&](const char* name, const std::string& value) {
        GCharPtr text(g_utf8_make_valid(value.data(), static_cast<gssize>(value.size())));
        g_variant_builder_add(&arguments, "{sv}", name, g_variant_new_string(text.get()));
    };
    add("snapshot", snapshot);
    add("rowChanges", row_changes);
    webkit_web_view_call_async_javascript_function(view, state_event_script, -1, g_variant_builder_end(&arguments),
                                                   nullptr, nullptr, nullptr, nullptr, nullptr);
}

} // namespace gx::platform
