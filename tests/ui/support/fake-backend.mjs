// Plays the back end through the same bridges the program provides: a message
// handler whose postMessage answers with an envelope (as its JSON text, as on Linux,
// or as an object over the WebView2 bridge), and "gx:state" events.
import { newPageContext, PAGE_ORIGIN, watchProblems } from "./browser.mjs";
import { snapshot as makeSnapshot } from "./fixtures.mjs";
import { repoDir } from "./modules.mjs";

const WEBVIEW2_BRIDGE = `${repoDir}/src/platform/windows/page_bridge.js`;

export const ok = (value = null) => ({ ok: value });
export const fail = (code, message) => ({ error: { code, message } });
export const refused = (text) => ({ refused: text });

export function deferred() {
  let resolve;
  const promise = new Promise((done) => (resolve = done));
  return { promise, resolve };
}

export const WEB_URL = "https://glyphix.app";
/** Where the fake clock stands, paused, when a test asks for it. */
export const CLOCK_START = new Date("2026-03-01T09:00:00+07:00").getTime();

export class FakeBackend {
  constructor(state) {
    this.state = state;
    this.calls = [];
    /** What the page sent over chrome.webview, when the bridge is WebView2's. */
    this.webviewMessages = [];
    this.handlers = new Map();
    this.page = null;
  }

  /** Answers command with handler(args, backend), which returns an envelope or a promise of one. */
  on(command, handler) {
    this.handlers.set(command, handler);
    return this;
  }

  async receive(message) {
    const { command, args = {} } = message ?? {};
    this.calls.push({ command, args });
    const handler = this.handlers.get(command);
    if (handler) return handler(args, this);
    if (command === "get_state") return ok(this.state);
    return ok(null);
  }

  callsOf(command) {
    return this.calls.filter((call) => call.command === command).map((call) => call.args);
  }

  /** Changes the state and pushes the whole snapshot, as the back end does after every change. */
  async push(changes) {
    this.state = { ...this.state, ...changes };
    if (this.webview) {
      await this.page.evaluate((state) => window.chrome.webview.deliver({ state }), this.state);
      return;
    }
    await this.page.evaluate((state) => window.dispatchEvent(new CustomEvent("gx:state", { detail: state })), this.state);
  }
}

/**
 * The WebView2 shell's side of the bridge: window.chrome.webview as WebView2 gives it
 * (postMessage out, "message" events in), then the program's own bridge script over it.
 */
async function installWebView2Bridge(page, backend, webUrl) {
  backend.webview = true;
  await page.exposeFunction("__gxTestWebviewMessage", async (message) => {
    backend.webviewMessages.push(message);
    if (typeof message?.id !== "number") return;
    const envelope = await backend.receive(message);
    await page.evaluate((reply) => window.chrome.webview.deliver(reply), { reply: message.id, envelope });
  });
  await page.addInitScript((url) => {
    window.gxSettings = { webUrl: url };
    const listeners = [];
    window.chrome = {
      webview: {
        postMessage: (message) => window.__gxTestWebviewMessage(message),
        addEventListener: (type, listener) => type === "message" && listeners.push(listener),
        removeEventListener: () => {},
        // The test's way in, as the shell's PostWebMessageAsJson arrives.
        deliver: (data) => listeners.forEach((listener) => listener({ data })),
      },
    };
  }, webUrl);
  await page.addInitScript({ path: WEBVIEW2_BRIDGE });
}

/**
 * Opens the shipped page with a fake back end behind the bridge.
 * Options: state (snapshot changes), bridge (false: the page runs outside the program;
 * "webview2": the Windows shell's bridge over chrome.webview), viewport, clock (a paused
 * fake clock, installed before the page loads), webUrl.
 */
export async function openPage(browser, options = {}) {
  const backend = new FakeBackend(makeSnapshot(options.state));
  const context = await newPageContext(browser, options);
  const page = await context.newPage();
  const problems = watchProblems(page);
  backend.page = page;
  if (options.clock) {
    // Paused from the start: time moves only by page.clock.runFor, whatever the machine's load.
    await page.clock.install({ time: CLOCK_START - 1000 });
    await page.clock.pauseAt(CLOCK_START);
  }
  if (options.bridge === "webview2") {
    await installWebView2Bridge(page, backend, options.webUrl ?? WEB_URL);
  } else if (options.bridge !== false) {
    await page.exposeFunction("__gxTestBackend", (message) => backend.receive(message));
    await page.addInitScript((webUrl) => {
      window.gxSettings = { webUrl };
      // Answered with the envelope's JSON text, as the Linux shell answers.
      const postMessage = async (message) => JSON.stringify(await window.__gxTestBackend(message));
      window.webkit = { messageHandlers: { gx: { postMessage } } };
    }, options.webUrl ?? WEB_URL);
  }
  for (const [command, handler] of Object.entries(options.handlers ?? {})) backend.on(command, handler);
  await page.goto(`${PAGE_ORIGIN}/index.html`);
  return { page, backend, context, problems };
}
