// The frame of the page: where state comes from, the header, which body shows, the close dialog.
import assert from "node:assert/strict";
import { describe, test } from "node:test";
import { deferred, fail, ok, refused } from "./support/fake-backend.mjs";
import { expectSoon, settle } from "./support/eventually.mjs";
import { font, library, SIGNED_IN } from "./support/fixtures.mjs";
import { filterOf } from "./support/filter.mjs";
import { pageTests } from "./support/page-test.mjs";

const withPage = pageTests();

describe("start", () => {
  const noBackEnd = [
    { name: "opened outside the program (no bridge)", options: { bridge: false } },
    { name: "get_state answers an error", options: { handlers: { get_state: () => fail("offline", "x") } } },
    { name: "the shell refuses get_state", options: { handlers: { get_state: () => refused("unknown command") } } },
  ];
  for (const { name, options } of noBackEnd) {
    test(`${name}: the failed screen`, () =>
      withPage(options, async ({ page }) => {
        await page.getByRole("heading", { name: "เชื่อมต่อกับตัวแอปไม่ได้" }).waitFor();
        await page.getByText("หน้านี้ถูกเปิดนอกแอป glyphix").waitFor();
      }));
  }

  test("connecting until the first snapshot, and while the screen is loading", async () => {
    const answer = deferred();
    await withPage({ handlers: { get_state: () => answer.promise } }, async ({ page, backend }) => {
      await page.getByRole("heading", { name: "กำลังเชื่อมต่อ…" }).waitFor();
      answer.resolve(ok(backend.state));
      await settle();
      await page.getByRole("heading", { name: "กำลังเชื่อมต่อ…" }).waitFor();
      await backend.push({ screen: "login" });
      await page.getByRole("heading", { name: "เข้าสู่ระบบ" }).waitFor();
    });
  });

  test("a push that overtakes the get_state answer is kept", async () => {
    const answer = deferred();
    await withPage({ handlers: { get_state: () => answer.promise } }, async ({ page, backend }) => {
      await backend.push({ screen: "outdated" });
      answer.resolve(ok({ ...backend.state, screen: "loading" }));
      await page.getByRole("heading", { name: "ต้องอัปเดตแอปก่อนใช้งานต่อ" }).waitFor();
      await settle();
      assert.equal(await page.getByRole("heading", { name: "ต้องอัปเดตแอปก่อนใช้งานต่อ" }).count(), 1);
    });
  });

  test("the markup: Thai, titled, every script a file under the content security policy", () =>
    withPage({}, async ({ page }) => {
      const facts = await page.evaluate(() => ({
        lang: document.documentElement.lang,
        title: document.title,
        inlineScripts: [...document.scripts].filter((s) => !s.src).length,
        csp: document.querySelector('meta[http-equiv="Content-Security-Policy"]')?.getAttribute("content"),
      }));
      assert.deepEqual(facts, {
        lang: "th",
        title: "glyphix | Font Manager",
        inlineScripts: 0,
        csp: "default-src 'self'; img-src 'self' data:; style-src 'self' 'unsafe-inline'; font-src 'self' data:; connect-src 'self';",
      });
    }));
});

describe("header bar", () => {
  test("signed out: the wordmark is an image, no settings button", () =>
    withPage({ state: { screen: "login" } }, async ({ page }) => {
      await page.getByRole("img", { name: "glyphix" }).waitFor();
      assert.equal(await page.getByRole("button", { name: "กลับไปที่คลังฟอนต์" }).count(), 0);
      assert.equal(await page.locator(".account-button").count(), 0);
    }));

  test("signed in: the account button toggles the settings, the wordmark closes them", () =>
    withPage({ state: { ...SIGNED_IN, fonts: library(3) } }, async ({ page }) => {
      const account = page.getByRole("button", { name: "member@glyphix.app" });
      const brand = page.getByRole("button", { name: "กลับไปที่คลังฟอนต์" }).first();
      assert.equal(await brand.getAttribute("title"), "คลังฟอนต์");
      const states = async () => [await account.getAttribute("aria-pressed"), await account.getAttribute("title")];

      await expectSoon(states, ["false", "ตั้งค่า"]);
      await account.click();
      await page.getByRole("heading", { name: "ตั้งค่า" }).waitFor();
      await expectSoon(states, ["true", "กลับไปที่ฟอนต์"]);
      await account.click();
      await page.getByRole("heading", { name: "คลังฟอนต์" }).waitFor();

      await account.click();
      await brand.click();
      await page.getByRole("heading", { name: "คลังฟอนต์" }).waitFor();
      await expectSoon(states, ["false", "ตั้งค่า"]);
    }));

  test("the e-mail button is only on the library screen", () =>
    withPage({ state: { screen: "outdated", email: "member@glyphix.app" } }, async ({ page }) => {
      await page.getByRole("button", { name: "กลับไปที่คลังฟอนต์" }).waitFor();
      assert.equal(await page.locator(".account-button").count(), 0);
    }));
});

test("header: a long e-mail stays on one line at the narrowest window, its whole text in a tooltip", () => {
  const email = "a.very.long.member.address.for.testing@glyphix-university.example.ac.th";
  return withPage({ viewport: { width: 900, height: 600 }, state: { ...SIGNED_IN, email, fonts: library(1) } }, async ({ page }) => {
    const label = page.locator(".account-email");
    await label.waitFor();
    assert.equal(await label.getAttribute("title"), email);
    const box = await label.evaluate((span) => ({ lines: span.getClientRects().length, height: span.offsetHeight, line: parseFloat(getComputedStyle(span).lineHeight) || 0, width: span.offsetWidth }));
    assert.equal(box.lines, 1);
    assert.ok(box.width <= 280, `the label is ${box.width} px wide`);
    const button = await page.locator(".account-button").boundingBox();
    assert.ok(button.height <= 36, `the account button grew to ${button.height} px`);
  });
});

describe("settings view", () => {
  test("leaving the library while settings are open and coming back shows the library", () =>
    withPage({ state: { ...SIGNED_IN, fonts: library(2) } }, async ({ page, backend }) => {
      await page.getByRole("button", { name: "member@glyphix.app" }).click();
      await page.getByRole("heading", { name: "ตั้งค่า" }).waitFor();
      await backend.push({ screen: "login" });
      await page.getByRole("heading", { name: "เข้าสู่ระบบ" }).waitFor();
      await backend.push({ screen: "library" });
      await page.getByRole("heading", { name: "คลังฟอนต์" }).waitFor();
      assert.equal(await page.getByRole("heading", { name: "ตั้งค่า" }).count(), 0);
    }));

  test("the library keeps its search, filter and tester text under the settings", () =>
    withPage({ state: { ...SIGNED_IN, fonts: library(4, (i) => ({ active: i < 2 })) } }, async ({ page }) => {
      await page.getByRole("textbox", { name: "ข้อความสำหรับดูตัวอย่างฟอนต์" }).fill("สวัสดี");
      await page.getByRole("searchbox", { name: "ค้นหาฟอนต์" }).fill("a");
      await filterOf(page).selectOption("active");
      await page.getByRole("button", { name: "member@glyphix.app" }).click();
      await page.getByRole("button", { name: "กลับไปที่คลังฟอนต์" }).last().click();
      await expectSoon(
        () =>
          Promise.all([
            page.getByRole("textbox", { name: "ข้อความสำหรับดูตัวอย่างฟอนต์" }).inputValue(),
            page.getByRole("searchbox", { name: "ค้นหาฟอนต์" }).inputValue(),
            filterOf(page).inputValue(),
          ]),
        ["สวัสดี", "a", "active"],
      );
    }));
});

describe("close dialog", () => {
  const fonts = [font({ active: true }), font({ active: true }), font({ active: false })];

  test("asks with the count of fonts on, cancel focused; the answer goes to respond_close", () =>
    withPage({ state: { ...SIGNED_IN, fonts } }, async ({ page, backend }) => {
      await backend.push({ close_prompt: true });
      const dialog = page.getByRole("alertdialog", { name: "ปิดแอป ?" });
      await dialog.waitFor();
      assert.equal(await dialog.getAttribute("aria-modal"), "true");
      await dialog.getByText("ฟอนต์ที่เปิดใช้อยู่ 2 ตัวจะถูกปิดด้วย").waitFor();
      await expectSoon(() => page.evaluate(() => document.activeElement?.textContent), "ยกเลิก");

      await dialog.getByRole("button", { name: "ปิดแอป" }).click();
      await dialog.getByRole("button", { name: "ยกเลิก" }).click();
      assert.deepEqual(backend.callsOf("respond_close"), [{ confirm: true }, { confirm: false }]);
      // The dialog stays until the back end says otherwise.
      assert.equal(await dialog.count(), 1);
      await backend.push({ close_prompt: false });
      await dialog.waitFor({ state: "detached" });
    }));

  test("Tab and Shift+Tab stay between the two buttons", () =>
    withPage({ state: { ...SIGNED_IN, fonts, close_prompt: true } }, async ({ page }) => {
      await page.getByRole("alertdialog").waitFor();
      const focused = () => page.evaluate(() => document.activeElement?.textContent);
      await expectSoon(focused, "ยกเลิก");
      const steps = [
        ["Tab", "ปิดแอป"],
        ["Tab", "ยกเลิก"],
        ["Shift+Tab", "ปิดแอป"],
        ["Shift+Tab", "ยกเลิก"],
        ["Shift+Tab", "ปิดแอป"],
      ];
      for (const [key, expected] of steps) {
        await page.keyboard.press(key);
        assert.equal(await focused(), expected, `after ${key}`);
      }
    }));

  test("Escape cancels before any other handler sees it; a second request shows the new count", () =>
    withPage(
      { state: { ...SIGNED_IN, fonts }, handlers: { activate: () => fail("busy", "กำลังเปิดฟอนต์อีกตัวอยู่ รอให้เสร็จก่อน") } },
      async ({ page, backend }) => {
        // A failed switch leaves a dismissible toast, which Escape would otherwise close.
        await page.getByRole("switch").nth(2).click();
        const toast = page.getByRole("button", { name: "กำลังเปิดฟอนต์อีกตัวอยู่ รอให้เสร็จก่อน" });
        await toast.waitFor();

        await backend.push({ close_prompt: true });
        await page.getByRole("alertdialog").waitFor();
        await page.keyboard.press("Escape");
        assert.deepEqual(backend.callsOf("respond_close"), [{ confirm: false }]);
        assert.equal(await toast.count(), 1, "the toast must not see the Escape");

        await backend.push({ close_prompt: false });
        await page.getByRole("alertdialog").waitFor({ state: "detached" });
        await backend.push({ close_prompt: true, fonts: fonts.map((f) => ({ ...f, active: true })) });
        await page.getByRole("alertdialog").getByText("ฟอนต์ที่เปิดใช้อยู่ 3 ตัวจะถูกปิดด้วย").waitFor();
      },
    ));

  test("the rest of the page is out of reach while the dialog is up", () =>
    withPage({ state: { ...SIGNED_IN, fonts, close_prompt: true } }, async ({ page }) => {
      await page.getByRole("alertdialog").waitFor();
      assert.equal(await page.locator(".app").evaluate((app) => app.inert), true);
    }));
});
