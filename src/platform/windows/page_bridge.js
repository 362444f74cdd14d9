// The page's bridge on WebView2, run before any script of the page: the same
// window.webkit.messageHandlers.gx.postMessage({command, args}) answering a promise of
// the envelope, and the same "gx:state" event as in WebKitGTK, carried over
// window.chrome.webview messages. Out: {id, command, args}, and {new_document: true} once
// first. In: {reply: id, envelope} and {state: snapshot}, where the snapshot's rows may be
// null with only the rows that changed beside it ({rowChanges: [[index, row], ...]}): the
// bridge puts its copy of the others back, so "gx:state" always carries whole rows. The
// page itself does not know which shell it runs in.
(() => {
  const webview = window.chrome && window.chrome.webview;
  if (!webview) return;
  const waiting = new Map();
  let next = 1;
  let rows = null;
  webview.addEventListener("message", (event) => {
    const message = event.data;
    if (typeof message !== "object" || message === null) return;
    if ("state" in message) {
      const state = message.state;
      if (Array.isArray(message.rowChanges)) {
        // Changes to rows of an earlier document: this one asks for its state anyway.
        if (rows === null || typeof state !== "object" || state === null) return;
        if (message.rowChanges.length > 0) {
          rows = rows.slice();
          for (const [at, row] of message.rowChanges) rows[at] = row;
        }
        state.fonts = rows;
      } else if (typeof state === "object" && state !== null && Array.isArray(state.fonts)) {
        rows = state.fonts;
      }
      window.dispatchEvent(new CustomEvent("gx:state", { detail: state }));
    } else if ("reply" in message) {
      const resolve = waiting.get(message.reply);
      if (!resolve) return;
      waiting.delete(message.reply);
      resolve(message.envelope);
    }
  });
  const gx = Object.freeze({
    postMessage(message) {
      const id = next++;
      return new Promise((resolve) => {
        waiting.set(id, resolve);
        webview.postMessage({ id, command: message?.command, args: message?.args ?? {} });
      });
    },
  });
  webview.postMessage({ new_document: true });
  Object.defineProperty(window, "webkit", { value: Object.freeze({ messageHandlers: Object.freeze({ gx }) }) });
})();
