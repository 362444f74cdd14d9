/*
 * Injects a measuring script into the page and prints what it reports. The script watches for DOM
 * changes, waits until the frame holding them has been painted, and posts one "name value" string,
 * which the native handler writes to standard error. Both ends hang on the same content manager.
 * The script goes in at document start, so the probe has to be added before the page is loaded.
 */
#include "platform/linux/paint_probe.h"

#include "platform/linux/glib_ptr.h"

#include <webkit/webkit.h>

#include <cstdio>

namespace gx::platform {

namespace {

// The script's messageHandlers.gxPaint and the signal detail below spell out the same name: change
// all three together, or no message arrives.
constexpr const char* probe_channel = "gxPaint";
// The list ends at the null. The pattern covers every path of the page's host, so documents from
// other addresses are not probed.
constexpr const char* page_only[] = {"glyphix://app/*", nullptr};

// A change is on screen once the frame after it has been drawn: one animation frame,
// then a task (which runs after that frame's paint).
constexpr const char* probe_script = R"JS((() => {
  const post = (name, value) => window.webkit.messageHandlers.gxPaint.postMessage(name + " " + value);
  const painted = (done) => requestAnimationFrame(() => setTimeout(done, 0));
  const timed = (name, start) => painted(() => post(name, (performance.now() - start).toFixed(2)));

  const firstRows = new MutationObserver(() => {
    if (!document.querySelector(".font-row")) return;
    firstRows.disconnect();
    painted(() => post("rows_shown_at", Date.now()));
  });
  document.addEventListener("DOMContentLoaded", () => firstRows.observe(document.body, { childList: true, subtree: true }));

  window.addEventListener("click", (event) => {
    const heart = event.target instanceof Element ? event.target.closest(".heart") : null;
    if (!heart) return;
    const start = performance.now();
    const watch = new MutationObserver(() => {
      watch.disconnect();
      timed("heart_repaint", start);
    });
    watch.observe(heart, { attributes: true, attributeFilter: ["aria-pressed"] });
  }, { capture: true });

  window.addEventListener("keydown", (event) => {
    if (!(event.target instanceof Element) || !event.target.matches(".search-input")) return;
    const list = document.querySelector(".library-view");
    if (!list) return;
    const start = performance.now();
    const watch = new MutationObserver(() => {
      watch.disconnect();
      timed("search_repaint", start);
    });
    watch.observe(list, { childList: true, subtree: true, characterData: true });
  }, { capture: true });

  let frames = null;
  let lastScroll = 0;
  const frame = (previous) => (now) => {
    frames.push(now - previous);
    if (now - lastScroll < 300) return requestAnimationFrame(frame(now));
    post("scroll_frames", JSON.stringify(frames.map((ms) => +ms.toFixed(2))));
    frames = null;
  };
  window.addEventListener("scroll", () => {
    lastScroll = performance.now();
    if (frames) return;
    frames = [];
    requestAnimationFrame((now) => requestAnimationFrame(frame(now)));
  }, { capture: true, passive: true });
})();)JS";

// The script joins name and value itself, so the value is a string such as "heart_repaint 12.34".
// "rows_shown_at" carries wall-clock time since the epoch, not a duration, and "scroll_frames" a
// JSON array.
void on_probe_message(WebKitUserContentManager*, JSCValue* value, gpointer)
{
    // The converted string is newly allocated and belongs to this function.
    GCharPtr text(jsc_value_to_string(value));
    if (text)
        std::fprintf(stderr, "paint: %s\n", text.get());
}

} // namespace

void add_paint_probe(WebKitUserContentManager* manager)
{
    // At document start the listeners are in place before the page's own scripts run and before
    // DOMContentLoaded, which starts the watch for the first rows.
    WebKitUserScript* script = webkit_user_script_new(probe_script, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, page_only, nullptr);
    webkit_user_content_manager_add_script(manager, script);
    // The manager keeps its own reference.
    webkit_user_script_unref(script);
    // Connected before the handler is registered, so that no message can arrive with nobody
    // listening.
    g_signal_connect(manager, "script-message-received::gxPaint", G_CALLBACK(on_probe_message), nullptr);
    webkit_user_content_manager_register_script_message_handler(manager, probe_channel, nullptr);
}

} // namespace gx::platform
