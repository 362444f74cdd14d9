// The page's bridge on WebView2, run before any script of the page: the same
// window.webkit.messageHandlers.gx.postMessage({command, args}) answering a promise of
// the envelope, and the same "gx:state" event as in WebKitGTK, carried over
// window.chrome.webview messages. Out: {id, command, args}. In: {reply: id, envelope}
// and {state: snapshot}. The page itself does not know which shell it runs in.
(() => {
  const webview = window.chrome && window.chrome.webview;
  if (!webview) return;
  const waiting = new Map();
  let next = 1;
  webview.addEventListener("message", (event) => {
    const message = event.data;
    if (typeof message !== "object" || message === null) return;
    if ("state" in message) {
      window.dispatchEvent(new CustomEvent("gx:state", { detail: message.state }));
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
  Object.defineProperty(window, "webkit", { value: Object.freeze({ messageHandlers: Object.freeze({ gx }) }) });
})();
