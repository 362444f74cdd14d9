// The shipped page in Chromium, its bridge relayed to a HeadlessBackend.
import { newPageContext, PAGE_ORIGIN, watchProblems } from "../../ui/support/browser.mjs";

export async function openRelayedPage(browser, backend, webUrl) {
  const context = await newPageContext(browser);
  const page = await context.newPage();
  const problems = watchProblems(page);
  await page.exposeFunction("__gxRelay", ({ command, args }) => backend.command(command, args));
  await page.addInitScript((address) => {
    window.gxSettings = { webUrl: address };
    window.webkit = { messageHandlers: { gx: { postMessage: (message) => window.__gxRelay(message) } } };
  }, webUrl);
  backend.attach(page);
  await page.goto(`${PAGE_ORIGIN}/index.html`);
  return { page, context, problems };
}
