// The page over the Windows shell's bridge (src/platform/windows/page_bridge.js): the shipped
// page, unchanged, with window.chrome.webview as WebView2 gives it in place of WebKit's
// message handler. Commands go out as {id, command, args}; answers come back as
// {reply: id, envelope} and snapshots as {state}, their rows whole or as the ones that
// changed ({state: {fonts: null}, rowChanges: [[index, row]]}).
import assert from "node:assert/strict";
import { describe, test } from "node:test";
import { deferred, fail, ok, refused } from "./support/fake-backend.mjs";
import { expectSoon } from "./support/eventually.mjs";
import { library, SIGNED_IN } from "./support/fixtures.mjs";
import { pageTests } from "./support/page-test.mjs";

const withPage = pageTests();
const WEBVIEW2 = { bridge: "webview2" };

describe("the bridge over chrome.webview", () => {
  test("a member signs in: the calls go out with ids, the answers and snapshots come back", () =>
    withPage({ ...WEBVIEW2, state: { screen: "login" } }, async ({ page, backend }) => {
      await page.getByRole("heading", { name: "เข้าสู่ระบบ" }).waitFor();
      await page.getByRole("textbox", { name: "อีเมล" }).fill("member@glyphix.app");
      await page.getByLabel("รหัสผ่าน", { exact: true }).fill(" secret ");
      await page.locator('button[type="submit"]').click();
      await expectSoon(() => backend.callsOf("login"), [{ email: "member@glyphix.app", password: " secret " }]);
      assert.deepEqual(backend.webviewMessages[0], { new_document: true }, "the shell learns first that the rows start afresh");
      assert.deepEqual(
        backend.webviewMessages.slice(1).map(({ id, command }) => [id, command]),
        [
          [1, "get_state"],
          [2, "login"],
        ],
      );
      await backend.push({ ...SIGNED_IN, fonts: library(3) });
      await page.getByRole("heading", { name: "คลังฟอนต์" }).waitFor();
      // The settings come from the shell too.
      assert.equal(await page.evaluate(() => window.gxSettings.webUrl), "https://glyphix.app");
    }));

  const failures = [
    { name: "an error answer", answer: fail("offline", "เชื่อมต่อไม่ได้") },
    { name: "a refusal by the shell", answer: refused("unknown command") },
  ];
  for (const { name, answer } of failures) {
    test(`${name} to the first call shows the failed screen, as over WebKit`, () =>
      withPage({ ...WEBVIEW2, handlers: { get_state: () => answer } }, async ({ page }) => {
        await page.getByRole("heading", { name: "เชื่อมต่อกับตัวแอปไม่ได้" }).waitFor();
      }));
  }

  test("answers find their calls by id in any order; stray and unknown messages change nothing", { timeout: 60_000 }, () => {
    const first = deferred();
    const second = deferred();
    const answers = [first, second];
    return withPage(
      { ...WEBVIEW2, state: { ...SIGNED_IN, fonts: library(1) }, handlers: { echo: (args) => answers[args.n].promise } },
      async ({ page }) => {
        await page.getByRole("heading", { name: "คลังฟอนต์" }).waitFor();
        const results = page.evaluate(() => {
          const gx = window.webkit.messageHandlers.gx;
          return Promise.all([gx.postMessage({ command: "echo", args: { n: 0 } }), gx.postMessage({ command: "echo", args: { n: 1 } })]);
        });
        await page.evaluate(() => {
          for (const data of [null, "text", 7, { reply: 999, envelope: { ok: "nobody's" } }, { other: true }])
            window.chrome.webview.deliver(data);
        });
        second.resolve(ok("second"));
        first.resolve(ok("first"));
        assert.deepEqual(await results, [{ ok: "first" }, { ok: "second" }]);
        await page.getByRole("heading", { name: "คลังฟอนต์" }).waitFor();
      },
    );
  });

  test("the page's own scripts cannot replace the bridge", () =>
    withPage({ ...WEBVIEW2, state: { ...SIGNED_IN, fonts: library(1) } }, async ({ page }) => {
      await page.getByRole("heading", { name: "คลังฟอนต์" }).waitFor();
      const kept = await page.evaluate(() => {
        const before = window.webkit.messageHandlers.gx;
        try {
          window.webkit = { messageHandlers: { gx: { postMessage: () => "taken" } } };
          window.webkit.messageHandlers.gx = { postMessage: () => "taken" };
        } catch {
          // Strict code throws on a frozen object; either way nothing changes.
        }
        return window.webkit.messageHandlers.gx === before;
      });
      assert.equal(kept, true);
    }));

  test("rows sent as the ones that changed come back whole; changes to rows this document never had are left out", () => {
    const fonts = library(3);
    return withPage({ ...WEBVIEW2, state: { ...SIGNED_IN, fonts } }, async ({ page, backend }) => {
      const names = () => page.locator(".font-row .font-name").allTextContents();
      await page.getByRole("heading", { name: "คลังฟอนต์" }).waitFor();
      await expectSoon(names, fonts.map((font) => font.name));
      const deliver = (changes, rowChanges) =>
        page.evaluate((data) => window.chrome.webview.deliver(data), { state: { ...backend.state, ...changes }, rowChanges });

      // No rows came over the bridge yet, only in the answer to get_state: the page keeps those.
      await deliver({ fonts: null, email: "stray@glyphix.app" }, [[0, { ...fonts[0], name: "Stray" }]]);
      await deliver({ fonts });
      assert.deepEqual(await names(), fonts.map((font) => font.name));
      assert.equal(await page.getByText("stray@glyphix.app").count(), 0);

      await deliver({ fonts: null }, [[1, { ...fonts[1], name: "Renamed" }]]);
      await expectSoon(names, [fonts[0].name, "Renamed", fonts[2].name]);
      await deliver({ fonts: null, email: "other@glyphix.app" }, []);
      await page.getByText("other@glyphix.app").first().waitFor();
      assert.deepEqual(await names(), [fonts[0].name, "Renamed", fonts[2].name], "no change keeps every row");
    });
  });
});
