// The shipped page against the real back end (`glyphix --headless`) and the stand-in service.
import assert from "node:assert/strict";
import { mkdir } from "node:fs/promises";
import os from "node:os";
import path from "node:path";
import { after, before, describe, test } from "node:test";
import { launchBrowser } from "../ui/support/browser.mjs";
import { expectSoon, until } from "../ui/support/eventually.mjs";
import { startDevService } from "./support/devservice.mjs";
import { HeadlessBackend } from "./support/headless-backend.mjs";
import { openRelayedPage } from "./support/relay-page.mjs";

const WEB_URL = "https://web.glyphix.test";
const SCREENSHOTS = process.env.GLYPHIX_SCREENSHOTS || path.join(os.tmpdir(), "glyphix-screenshots");
const DEMO = { email: "demo@glyphix.test", password: "glyphix-demo" };

function required(name) {
  const value = process.env[name];
  if (!value) throw new Error(`${name} must name the executable (set by CTest)`);
  return value;
}

/** What the page shows as its main heading, for comparing with the back end's screen. */
const HEADING = {
  loading: "กำลังเชื่อมต่อ…",
  login: "เข้าสู่ระบบ",
  library: "คลังฟอนต์",
  outdated: "ต้องอัปเดตแอปก่อนใช้งานต่อ",
};

describe("page and back end together", () => {
  let browser;
  let service;
  let backend;
  let session;

  before(async () => {
    service = await startDevService(required("GLYPHIX_DEVSERVICE_BIN"));
    backend = await HeadlessBackend.start(required("GLYPHIX_BIN"), {
      serviceUrl: service.url,
      apiKey: service.apiKey,
      webUrl: WEB_URL,
    });
    browser = await launchBrowser();
    session = await openRelayedPage(browser, backend, WEB_URL);
  });

  after(async () => {
    await session?.context.close();
    await browser?.close();
    await backend?.stop();
    await service?.stop();
  });

  test("the page shows the screen of the back end's real snapshot", async () => {
    const { page } = session;
    const first = await backend.command("get_state", {});
    assert.equal(first.ok.version, "0.2.6");
    assert.ok(first.ok.screen in HEADING, `screen ${first.ok.screen}`);
    // Whatever the back end shows now (it may still be deciding), the page follows it.
    await expectSoon(
      async () => {
        const screen = backend.latest?.screen ?? first.ok.screen;
        return (await page.getByRole("heading", { name: HEADING[screen], exact: true }).count()) > 0;
      },
      true,
    );
  });

  test("a command's real answer reaches the page: answers, errors and refusals", async () => {
    const { page } = session;
    const post = (command, args) =>
      page.evaluate(({ command, args }) => window.webkit.messageHandlers.gx.postMessage({ command, args }), { command, args });

    assert.deepEqual(await post("open_external", { target: "download" }), { ok: null });
    await until(() => backend.opened.includes(`${WEB_URL}/download`), { what: "the download page opened" });

    const unknownTarget = await post("open_external", { target: "nowhere" });
    assert.equal(typeof unknownTarget.refused, "string");
    assert.ok(!backend.opened.some((url) => url.includes("nowhere")));

    const malformedId = await post("deactivate", { fontId: "not-a-font-id" });
    assert.deepEqual(malformedId, { error: { code: "invalid_font_id", message: "ไม่พบฟอนต์ตัวนี้" } });
  });

  test("once the program starts at sign-in, the demo member signs in and reaches the library", async () => {
    const { page } = session;
    await until(() => backend.latest?.screen === "login" || backend.latest?.screen === "library", {
      timeout: 10_000,
      what: "the boot sequence leaving loading",
    });
    if (backend.latest.screen === "login") {
      await page.getByRole("textbox", { name: "อีเมล" }).fill(DEMO.email);
      await page.getByLabel("รหัสผ่าน", { exact: true }).fill(DEMO.password);
      await page.locator('button[type="submit"]').click();
    }
    await page.getByRole("heading", { name: "คลังฟอนต์", exact: true }).waitFor({ timeout: 30_000 });
    assert.equal(backend.latest.email, DEMO.email);
    await until(async () => (await page.locator(".font-row").count()) > 0, { what: "library rows", timeout: 30_000 });
    assert.equal(backend.latest.email, DEMO.email);
  });

  test("the library shows every visible demo font as its real rendered preview", async () => {
    const { page } = session;
    if (backend.latest?.screen !== "library") {
      const login = await backend.command("login", DEMO);
      assert.deepEqual(login, { ok: { mfa_required: false } });
    }
    assert.deepEqual(await backend.command("refresh_library", {}), { ok: null });
    const fonts = backend.latest.fonts;
    assert.ok(fonts.length > 0, "the demo library has fonts");
    await page.getByRole("heading", { name: "คลังฟอนต์", exact: true }).waitFor({ timeout: 30_000 });
    // Only the rows near the visible part exist in the page.
    await until(async () => (await page.locator(".font-row").count()) > 0, { what: "library rows", timeout: 30_000 });
    const firstName = await page.locator(".font-row").first().textContent();
    assert.ok(firstName.includes(fonts[0].name), `the first row shows ${fonts[0].name}: ${firstName}`);

    // Rows in view (and a little beyond) ask for their previews; each must arrive as a real image.
    const loaded = () =>
      page.locator("canvas.preview-image").evaluateAll((images) =>
        images.filter((image) => image.style.visibility !== "hidden" && image.width > 0 && image.dataset.src.startsWith("data:image/png;base64,")).length,
      );
    await until(async () => (await loaded()) >= 4, { what: "previews of the rows in view", timeout: 60_000 });
    assert.equal(await page.locator(".preview-error").count(), 0);
    const firstRow = page.locator(".font-row").first();
    const image = firstRow.locator("canvas.preview-image");
    const size = await image.evaluate((canvas) => ({ width: canvas.width, height: canvas.height }));
    assert.ok(size.width > 4 * size.height, `a line of text, not ${size.width}×${size.height}`);

    await mkdir(SCREENSHOTS, { recursive: true });
    await page.waitForTimeout(300);
    await page.screenshot({ path: path.join(SCREENSHOTS, "library-real-previews.png") });
  });

  test("the page reported no errors and the program ends with code 0 at end of input", async () => {
    assert.deepEqual(session.problems, []);
    await session.context.close();
    session = null;
    assert.equal(await backend.stop(), 0, backend.stderr.join(""));
    backend = null;
  });
});
