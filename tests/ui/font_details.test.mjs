// What a row says about its font beyond the preview: the font system's reading of a font
// that is on, the sample's characters the font lacks, and every style when opened.
import assert from "node:assert/strict";
import { describe, test } from "node:test";
import { deferred, fail, ok } from "./support/fake-backend.mjs";
import { expectSoon, settle, until } from "./support/eventually.mjs";
import { font, library, previewImage, SIGNED_IN } from "./support/fixtures.mjs";
import { pageTests } from "./support/page-test.mjs";

const withPage = pageTests();

const CLASH = "มีฟอนต์ชื่อเดียวกันในเครื่องอยู่แล้ว: Garuda จาก /usr/share/fonts/truetype/tlwg โปรแกรมอื่นจะเลือกตัวนั้น";
const OTHER_FAMILY = "ไฟล์ Garuda-Oblique.ttf ถูกอ่านเป็นฟอนต์ชื่อ Kinnari";
const UNREADABLE = "อ่านไฟล์ Garuda-Bold.ttf ไม่ได้";

const FILES = [
  { name: "Garuda.ttf", weight: "regular", style: "Regular" },
  { name: "Garuda-Bold.ttf", weight: "bold", style: "Bold" },
  { name: "Garuda-Oblique.ttf", weight: "oblique", style: "Oblique" },
];

/** A font_details answer: stored files carry their style names, coverage and missing characters. */
function details({ stored = true, files = FILES, covers = { thai: true, latin: true, digits: true }, missing = [] } = {}) {
  return stored
    ? { files, covers, missing }
    : { files: files.map((file) => ({ ...file, style: null })), covers: null, missing: null };
}

/** Lacks Latin letters and digits: what is missing of a text, as the program counts it. */
function thaiOnly(text) {
  const sample = text ?? "ภาษาไทย";
  return [...new Set([...sample].filter((c) => /[A-Za-z0-9]/.test(c)))];
}

function rowOf(page, name) {
  return page.locator(".font-row").filter({ has: page.getByText(name, { exact: true }) });
}

function tester(page) {
  return page.getByRole("textbox", { name: "ข้อความสำหรับดูตัวอย่างฟอนต์" });
}

const quietPreviews = { preview: () => ok(previewImage()) };

describe("the font system's reading of a font that is on", () => {
  const cases = [
    { name: "clean", ready: { styles: 4, problems: [], clash: null }, status: "พร้อมใช้ 4 สไตล์", warnings: [] },
    {
      name: "a clash and files read otherwise",
      ready: { styles: 2, problems: [OTHER_FAMILY, UNREADABLE], clash: CLASH },
      status: "พร้อมใช้ 2 สไตล์",
      warnings: [OTHER_FAMILY, UNREADABLE, CLASH],
    },
    { name: "a clash only", ready: { styles: 1, problems: [], clash: CLASH }, status: "พร้อมใช้ 1 สไตล์", warnings: [CLASH] },
  ];
  for (const c of cases) {
    test(`${c.name}: the row says how many styles are ready and warns on the row itself`, () =>
      withPage({ state: { ...SIGNED_IN, fonts: [font({ name: "Garuda" }), font({ name: "Loma" })] }, handlers: quietPreviews }, async ({ page, backend }) => {
        const garuda = rowOf(page, "Garuda");
        await garuda.waitFor();
        assert.equal(await page.locator(".row-warning").count(), 0);
        assert.deepEqual(await page.locator(".row-status").allTextContents(), []);

        // The switch-on ends in a snapshot whose row carries the reading.
        const [g, l] = backend.state.fonts;
        await backend.push({ fonts: [{ ...g, active: true, recent: true, ready: c.ready }, l] });
        await expectSoon(() => garuda.locator(".row-status").allTextContents(), [c.status]);
        assert.deepEqual(await garuda.locator(".row-warning").allInnerTexts(), c.warnings);
        assert.equal(await rowOf(page, "Loma").locator(".row-warning, .row-status").count(), 0, "only its own row");
        assert.equal(await page.getByRole("alertdialog").count(), 0);

        // Switched off: the row no longer claims anything.
        await backend.push({ fonts: [{ ...g, active: false, recent: true, ready: null }, l] });
        await expectSoon(() => garuda.locator(".row-warning, .row-status").count(), 0);
      }));
  }

  test("the program's texts are shown as text, never as markup", () =>
    withPage(
      {
        state: { ...SIGNED_IN, fonts: [font({ active: true, ready: { styles: 1, problems: ['<img src=x onerror="window.hit=1">'], clash: "<b>Garuda</b>" } })] },
        handlers: quietPreviews,
      },
      async ({ page }) => {
        await expectSoon(() => page.locator(".row-warning").allInnerTexts(), ['<img src=x onerror="window.hit=1">', "<b>Garuda</b>"]);
        assert.equal(await page.locator(".row-warnings img, .row-warnings b").count(), 0);
        assert.equal(await page.evaluate(() => window.hit), undefined);
      },
    ));

  test("a row with warnings is taller, and the rows under it move down instead of being covered", () =>
    withPage(
      { state: { ...SIGNED_IN, fonts: library(4, (i) => (i === 1 ? { active: true, ready: { styles: 2, problems: [OTHER_FAMILY, UNREADABLE], clash: CLASH } } : {})) }, handlers: quietPreviews },
      async ({ page }) => {
        const boxes = () =>
          page.locator(".font-row").evaluateAll((rows) => rows.map((row) => [Math.round(row.getBoundingClientRect().top), Math.round(row.getBoundingClientRect().bottom)]));
        await until(async () => {
          const rows = await boxes();
          return rows.length === 4 && rows[1][1] - rows[1][0] > 160;
        }, { what: "the warned row grown" });
        const rows = await boxes();
        for (let i = 1; i < rows.length; i++) assert.equal(rows[i][0], rows[i - 1][1], `row ${i + 1} starts where row ${i} ends`);
      },
    ));
});

describe("characters the font lacks", () => {
  test("the row names them, asks again when the text changes, and once per font and text", () =>
    withPage(
      {
        state: { ...SIGNED_IN, fonts: [font({ name: "Noto Sans Thai", active: true }), font({ name: "Garuda", active: true })] },
        handlers: {
          ...quietPreviews,
          font_details: (args, backend) =>
            ok(details({ missing: args.fontId === backend.state.fonts[0].id ? thaiOnly(args.text) : [] })),
        },
      },
      async ({ page, backend }) => {
        const [noto, garuda] = backend.state.fonts;
        const lines = () => page.locator(".missing-characters").allInnerTexts();
        await expectSoon(() => backend.callsOf("font_details"), [
          { fontId: noto.id, text: null },
          { fontId: garuda.id, text: null },
        ]);
        await settle();
        assert.deepEqual(await lines(), [], "the default sample lacks nothing");

        await tester(page).fill("  ABC 123 ABC  ");
        await expectSoon(lines, ["ฟอนต์นี้ไม่มีตัวอักษร: A B C 1 2 3"]);
        assert.equal(await rowOf(page, "Noto Sans Thai").locator(".missing-characters").count(), 1, "on the row that lacks them");
        assert.deepEqual(backend.callsOf("font_details").slice(2), [
          { fontId: noto.id, text: "ABC 123 ABC" },
          { fontId: garuda.id, text: "ABC 123 ABC" },
        ]);

        await tester(page).fill("ไทย x");
        await expectSoon(lines, ["ฟอนต์นี้ไม่มีตัวอักษร: x"]);
        // Back to texts seen before: answered from memory, nothing asked.
        await tester(page).fill("ABC 123 ABC");
        await expectSoon(lines, ["ฟอนต์นี้ไม่มีตัวอักษร: A B C 1 2 3"]);
        await page.getByRole("button", { name: "ล้างข้อความทดสอบ" }).click();
        await expectSoon(lines, []);
        await settle(600);
        assert.equal(backend.callsOf("font_details").length, 6);
      },
    ));

  test("only rows near the visible part ask, like previews; a font without files asks nothing", () =>
    withPage(
      { state: { ...SIGNED_IN, fonts: [font({ file_count: 0 }), ...library(40)] }, handlers: { ...quietPreviews, font_details: () => ok(details()) } },
      async ({ page, backend }) => {
        await until(() => backend.callsOf("preview").length > 0, { what: "previews asked" });
        await settle(400);
        const asked = new Set(backend.callsOf("font_details").map((c) => c.fontId));
        const previewed = new Set(backend.callsOf("preview").map((c) => c.fontId));
        assert.deepEqual([...asked].sort(), [...previewed].sort());
        assert.ok(!asked.has(backend.state.fonts[0].id));
        assert.ok(asked.size < 20, `${asked.size} rows asked`);
        assert.equal(backend.callsOf("font_details").length, asked.size, "one request per row");
      },
    ));

  test("a failed or odd answer leaves the row as it was", () =>
    withPage(
      {
        state: { ...SIGNED_IN, fonts: library(3) },
        handlers: {
          ...quietPreviews,
          font_details: (args, backend) => {
            const at = backend.state.fonts.findIndex((f) => f.id === args.fontId);
            return [fail("offline", "เชื่อมต่ออินเทอร์เน็ตไม่ได้"), ok({ files: "x" }), ok(details({ missing: ["A"] }))][at];
          },
        },
      },
      async ({ page }) => {
        await expectSoon(() => page.locator(".missing-characters").allInnerTexts(), ["ฟอนต์นี้ไม่มีตัวอักษร: A"]);
        assert.equal(await page.locator(".font-row").nth(2).locator(".missing-characters").count(), 1);
      },
    ));
});

describe("every style of a font", () => {
  test("opening lists each file's style with its own preview by weight, and what the font covers", () =>
    withPage(
      {
        state: { ...SIGNED_IN, fonts: [font({ name: "Garuda", file_count: 3, active: true }), font({ name: "Loma" })] },
        handlers: {
          preview: (args) => ok(previewImage({ text: `${args.weight ?? "row"} ${args.text ?? ""}` })),
          font_details: () => ok(details({ covers: { thai: true, latin: true, digits: false } })),
        },
      },
      async ({ page, backend }) => {
        const garuda = backend.state.fonts[0];
        const open = page.getByRole("button", { name: "ดูทุกสไตล์ Garuda" });
        await tester(page).fill("สวัสดี 123");
        await until(() => backend.callsOf("preview").some((c) => c.text === "สวัสดี 123"), { what: "the rows' previews of the text" });
        assert.equal(await open.getAttribute("aria-expanded"), "false");
        assert.equal(await page.locator(".style-panel").count(), 0, "closed rows have no panel");

        await open.focus();
        await page.keyboard.press("Enter");
        const close = page.getByRole("button", { name: "ซ่อนสไตล์ Garuda" });
        await expectSoon(() => close.getAttribute("aria-expanded"), "true");
        const panel = page.locator(`#${await close.getAttribute("aria-controls")}`);
        await expectSoon(() => panel.locator(".style-name").allInnerTexts(), ["Regular", "Bold", "Oblique"]);
        assert.deepEqual(await panel.locator(".style-covers span").allInnerTexts(), ["รองรับ: ไทย · ละติน", "ไม่รองรับ: ตัวเลข"]);
        await expectSoon(() => panel.locator(".preview-image").count(), 3);
        assert.deepEqual(
          backend.callsOf("preview").filter((c) => "weight" in c),
          FILES.map((file) => ({ fontId: garuda.id, text: "สวัสดี 123", weight: file.weight })),
        );
        assert.ok(backend.callsOf("preview").filter((c) => !("weight" in c)).every((c) => c.text === null || c.text === "สวัสดี 123"), "the row's own preview has no weight");

        // Closed by the keyboard: the focus stays on the button, which opens it again.
        await page.keyboard.press("Escape");
        await expectSoon(() => open.getAttribute("aria-expanded"), "false");
        assert.equal(await panel.count(), 0);
        assert.equal(await open.evaluate((button) => button === document.activeElement), true);
        await page.keyboard.press("Space");
        await expectSoon(() => panel.locator(".preview-image").count(), 3);
        await close.click();
        await expectSoon(() => open.getAttribute("aria-expanded"), "false");
        assert.equal(backend.callsOf("preview").filter((c) => "weight" in c).length, 3, "previews of styles are kept like the rows'");
        assert.equal(backend.callsOf("font_details").filter((c) => c.fontId === garuda.id && c.text === "สวัสดี 123").length, 1, "the panel uses the row's answer");
      },
    ));

  test("a font not stored here shows its file names as the library gives them, and nothing about coverage", () =>
    withPage(
      { state: { ...SIGNED_IN, fonts: [font({ name: "Garuda", file_count: 3 })] }, handlers: { ...quietPreviews, font_details: () => ok(details({ stored: false })) } },
      async ({ page, backend }) => {
        await page.getByRole("button", { name: "ดูทุกสไตล์ Garuda" }).click();
        const panel = page.locator(".style-panel");
        await expectSoon(() => panel.locator(".style-name").allInnerTexts(), ["Garuda.ttf", "Garuda-Bold.ttf", "Garuda-Oblique.ttf"]);
        assert.equal(await panel.locator(".style-covers").count(), 0);
        assert.equal(await page.locator(".missing-characters").count(), 0);
        await expectSoon(() => backend.callsOf("preview").filter((c) => "weight" in c).map((c) => c.weight), ["regular", "bold", "oblique"]);
      },
    ));

  test("switched on, a font is asked about again and shows its styles; switched off it keeps them", () => {
    let storedNow = false;
    return withPage(
      { state: { ...SIGNED_IN, fonts: [font({ name: "Garuda", file_count: 3 })] }, handlers: { ...quietPreviews, font_details: () => ok(details({ stored: storedNow })) } },
      async ({ page, backend }) => {
        await page.getByRole("button", { name: "ดูทุกสไตล์ Garuda" }).click();
        const names = () => page.locator(".style-panel .style-name").allInnerTexts();
        await expectSoon(names, ["Garuda.ttf", "Garuda-Bold.ttf", "Garuda-Oblique.ttf"]);

        storedNow = true;
        const [g] = backend.state.fonts;
        await backend.push({ fonts: [{ ...g, active: true, recent: true, ready: { styles: 3, problems: [], clash: null } }] });
        await expectSoon(names, ["Regular", "Bold", "Oblique"]);
        assert.equal(await page.locator(".style-covers").count(), 1);
        await backend.push({ fonts: [{ ...g, active: false, recent: true, ready: null }] });
        await settle(300);
        assert.deepEqual(await names(), ["Regular", "Bold", "Oblique"]);
        assert.equal(backend.callsOf("font_details").length, 2);
      },
    );
  });

  test("while the answer is on its way the panel says so; a failure shows its message there", () => {
    const answer = deferred();
    return withPage(
      { state: { ...SIGNED_IN, fonts: [font({ name: "Garuda" })] }, handlers: { ...quietPreviews, font_details: () => answer.promise } },
      async ({ page }) => {
        await page.getByRole("button", { name: "ดูทุกสไตล์ Garuda" }).click();
        await expectSoon(() => page.locator(".style-panel").innerText(), "กำลังโหลดสไตล์…");
        answer.resolve(fail("not_found", "ไม่พบฟอนต์ตัวนี้ในรายการ"));
        await expectSoon(() => page.locator(".style-panel").innerText(), "ไม่พบฟอนต์ตัวนี้ในรายการ");
      },
    );
  });

  test("a font without files has nothing to open", () =>
    withPage({ state: { ...SIGNED_IN, fonts: [font({ name: "Garuda", file_count: 0 })] } }, async ({ page }) => {
      await rowOf(page, "Garuda").waitFor();
      assert.equal(await page.getByRole("button", { name: /สไตล์/ }).count(), 0);
    }));
});

describe("opened rows in a long list", () => {
  const answers = { ...quietPreviews, font_details: () => ok(details()) };

  test("5000 fonts: an opened row pushes the rest down, stays open when scrolled back, and the end is reachable", () =>
    withPage({ state: { ...SIGNED_IN, fonts: library(5000) }, handlers: answers }, async ({ page }) => {
      const list = page.locator(".font-list");
      await page.getByRole("button", { name: "ดูทุกสไตล์ Kinnari", exact: true }).click();
      await expectSoon(() => page.locator(".style-panel .preview-image").count(), 3);
      const edges = () =>
        page.locator(".font-row").evaluateAll((rows) =>
          rows.slice(0, 4).map((row) => [Math.round(row.getBoundingClientRect().top), Math.round(row.getBoundingClientRect().bottom)]),
        );
      await until(async () => {
        const rows = await edges();
        return rows[1][1] - rows[1][0] > 300 && rows[2][0] === rows[1][1];
      }, { what: "the rows after the opened one moved down" });
      const rows = await edges();
      assert.equal(rows[3][0], rows[2][1]);

      await list.evaluate((element) => (element.scrollTop = element.scrollHeight));
      await page.getByText("Tlwg Typist 500", { exact: true }).waitFor();
      assert.equal(await page.locator(".font-row").last().getAttribute("aria-posinset"), "5000");
      // The last row ends at the end of the list: the opened row's height was counted.
      const gap = await list.evaluate((element) => {
        const last = [...element.querySelectorAll(".font-row")].at(-1).getBoundingClientRect();
        return Math.round(element.querySelector(".font-rows").getBoundingClientRect().bottom - last.bottom);
      });
      assert.equal(gap, 0);

      await list.evaluate((element) => (element.scrollTop = 0));
      await expectSoon(() => page.getByRole("button", { name: "ซ่อนสไตล์ Kinnari", exact: true }).getAttribute("aria-expanded"), "true");
    }));

  test("a row above the view that grows does not move what is in view", () =>
    withPage({ state: { ...SIGNED_IN, fonts: library(60) }, handlers: answers }, async ({ page, backend }) => {
      const list = page.locator(".font-list");
      await list.evaluate((element) => (element.scrollTop = 8 * 160 + 40));
      const watched = rowOf(page, "Garuda 2");
      await watched.waitFor();
      await settle(300);
      const topOf = () => watched.evaluate((row) => Math.round(row.getBoundingClientRect().top));
      const before = await topOf();
      // Row 7 (Purisa) is rendered above the view; its font is switched on with warnings.
      const fonts = backend.state.fonts.map((f, i) => (i === 7 ? { ...f, active: true, ready: { styles: 2, problems: [OTHER_FAMILY, UNREADABLE], clash: CLASH } } : f));
      await backend.push({ fonts });
      await until(() => rowOf(page, "Purisa").evaluate((row) => row.offsetHeight > 160), { what: "the row above grown" });
      await settle(100);
      assert.equal(await topOf(), before);
    }));
});
