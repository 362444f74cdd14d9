// The keyboard: focus that never leaves the page, the close dialog's focus, the
// search shortcut and the shortcuts listed in the settings.
import assert from "node:assert/strict";
import { describe, test } from "node:test";
import { expectSoon } from "./support/eventually.mjs";
import { library, SIGNED_IN } from "./support/fixtures.mjs";
import { pageTests } from "./support/page-test.mjs";

const withPage = pageTests();

/** Name (or id) of the focused control. */
function focused(page) {
  return page.evaluate(() => {
    const element = document.activeElement;
    if (!element || element === document.body) return "(body)";
    return element.getAttribute("aria-label") || element.id || element.textContent.trim();
  });
}

/** Shift+Tab as WebKitGTK under X delivers it: no key name, only the key's code. */
function webkitShiftTab(page) {
  return page.evaluate(() => {
    const event = new KeyboardEvent("keydown", { key: "Unidentified", code: "Tab", shiftKey: true, bubbles: true, cancelable: true });
    (document.activeElement ?? document.body).dispatchEvent(event);
  });
}

describe("Tab cycles within the page", () => {
  const screens = [
    { name: "sign-in", state: { screen: "login" }, first: "sign-in-email", last: "สร้างบัญชี" },
    {
      name: "settings",
      state: { ...SIGNED_IN, fonts: library(2) },
      open: (page) => page.getByRole("button", { name: "member@glyphix.app" }).click(),
      first: "กลับไปที่คลังฟอนต์",
      last: "นโยบายความเป็นส่วนตัว",
    },
  ];
  for (const { name, state, open, first, last } of screens) {
    test(`${name}: past the last control to the first, and back with either Shift+Tab`, () =>
      withPage({ state }, async ({ page }) => {
        if (open) await open(page);
        await page.getByRole("heading").first().waitFor();
        const lastControl = page.getByRole("button", { name: last, exact: true });
        await lastControl.focus();
        await page.keyboard.press("Tab");
        await expectSoon(() => focused(page), first);
        await page.keyboard.press("Shift+Tab");
        await expectSoon(() => focused(page), last);
        await page.keyboard.press("Tab");
        await expectSoon(() => focused(page), first);
        await webkitShiftTab(page);
        await expectSoon(() => focused(page), last);
      }));
  }

  test("with nothing focused, Tab starts at the first control", () =>
    withPage({ state: { screen: "login" } }, async ({ page }) => {
      await expectSoon(() => focused(page), "sign-in-email");
      await page.evaluate(() => document.activeElement.blur());
      await page.keyboard.press("Tab");
      await expectSoon(() => focused(page), "sign-in-email");
    }));

  test("the window getting the focus back gives it to the control that had it", () =>
    withPage({ state: { ...SIGNED_IN, fonts: library(2) } }, async ({ page }) => {
      await page.getByRole("searchbox", { name: "ค้นหาฟอนต์" }).focus();
      await page.evaluate(() => {
        document.activeElement.blur();
        window.dispatchEvent(new FocusEvent("focus"));
      });
      await expectSoon(() => focused(page), "ค้นหาฟอนต์");
    }));
});

describe("close dialog", () => {
  const withDialog = { ...SIGNED_IN, fonts: library(3, (i) => ({ active: i === 0 })) };

  test("its focused button shows a ring; Escape and cancel give the focus back", () =>
    withPage({ state: withDialog }, async ({ page, backend }) => {
      backend.on("respond_close", () => backend.push({ close_prompt: false }).then(() => ({ ok: null })));
      const heart = page.getByRole("button", { name: "ถูกใจ Kinnari" });
      for (const answer of ["Escape", "ยกเลิก"]) {
        await heart.focus();
        await backend.push({ close_prompt: true });
        const cancel = page.getByRole("button", { name: "ยกเลิก" });
        await expectSoon(() => focused(page), "ยกเลิก");
        const outline = await cancel.evaluate((button) => getComputedStyle(button).outlineStyle);
        assert.notEqual(outline, "none", "no focus ring on the dialog's button");
        if (answer === "Escape") await page.keyboard.press("Escape");
        else await page.keyboard.press("Enter");
        await page.getByRole("alertdialog").waitFor({ state: "detached" });
        await expectSoon(() => focused(page), "ถูกใจ Kinnari");
      }
    }));

  test("Shift+Tab as WebKit sends it stays between the two buttons", () =>
    withPage({ state: { ...withDialog, close_prompt: true } }, async ({ page }) => {
      await expectSoon(() => focused(page), "ยกเลิก");
      await webkitShiftTab(page);
      await expectSoon(() => focused(page), "ปิดแอป");
      await webkitShiftTab(page);
      await expectSoon(() => focused(page), "ยกเลิก");
    }));
});

describe("search shortcut", () => {
  test("Ctrl+F and / put the cursor in the search box from anywhere in the library", () =>
    withPage({ state: { ...SIGNED_IN, fonts: library(3) } }, async ({ page }) => {
      const search = page.getByRole("searchbox", { name: "ค้นหาฟอนต์" });
      await search.fill("Loma");
      for (const keys of ["Control+f", "/"]) {
        await page.getByRole("button", { name: "ถูกใจ Loma" }).focus();
        await page.keyboard.press(keys);
        await expectSoon(() => focused(page), "ค้นหาฟอนต์");
        assert.equal(await search.inputValue(), "Loma", "the shortcut typed into the box");
      }
      await page.keyboard.press("Escape");
      assert.equal(await search.inputValue(), "");
    }));

  test("/ typed into the tester box stays text", () =>
    withPage({ state: { ...SIGNED_IN, fonts: library(1) } }, async ({ page }) => {
      const tester = page.getByRole("textbox", { name: "ข้อความสำหรับดูตัวอย่างฟอนต์" });
      await tester.focus();
      await page.keyboard.type("1/2");
      assert.equal(await tester.inputValue(), "1/2");
      await expectSoon(() => focused(page), "ข้อความสำหรับดูตัวอย่างฟอนต์");
    }));

  test("not while the settings cover the library; the settings list the shortcuts", () =>
    withPage({ state: { ...SIGNED_IN, fonts: library(1) } }, async ({ page }) => {
      await page.getByRole("button", { name: "member@glyphix.app" }).click();
      const keys = page.getByRole("region", { name: "คีย์ลัด" });
      await keys.waitFor();
      const text = await keys.textContent();
      for (const shortcut of ["Ctrl+F หรือ /", "ไปที่ช่องค้นหาฟอนต์", "Esc", "Ctrl+Q หรือ Ctrl+W", "ปิดแอป"])
        assert.ok(text.includes(shortcut), `${shortcut} missing from: ${text}`);
      await page.getByRole("button", { name: "กลับไปที่คลังฟอนต์", exact: true }).last().focus();
      await page.keyboard.press("Control+f");
      assert.notEqual(await focused(page), "ค้นหาฟอนต์");
    }));
});
