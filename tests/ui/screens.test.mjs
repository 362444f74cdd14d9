// Every screen as a person sees it: a 1000 × 720 screenshot into the build folder,
// the interface fonts in use, and no serious accessibility violation.
import assert from "node:assert/strict";
import { mkdir, readFile } from "node:fs/promises";
import os from "node:os";
import path from "node:path";
import { describe, test } from "node:test";
import { deferred, fail, ok } from "./support/fake-backend.mjs";
import { expectSoon, until } from "./support/eventually.mjs";
import { font, previewImage, SIGNED_IN } from "./support/fixtures.mjs";
import { axeSourcePath } from "./support/modules.mjs";
import { filterOf } from "./support/filter.mjs";
import { pageTests } from "./support/page-test.mjs";

const withPage = pageTests();
const screenshots = process.env.GLYPHIX_SCREENSHOTS || path.join(os.tmpdir(), "glyphix-screenshots");
const axeSource = readFile(axeSourcePath, "utf8");

/** Families of Debian's Thai fonts stand in for the service's rendered previews. */
const PREVIEW_FAMILY = {
  Garuda: "Garuda",
  Kinnari: "Kinnari",
  Loma: "Loma",
  Norasi: "Norasi",
  Sawasdee: "Sawasdee",
  Umpush: "Umpush",
  Purisa: "Purisa",
};

const FONTS = [
  font({ name: "Garuda", name_th: "ครุฑ", designer_name: "Thai Linux Working Group", file_count: 4, active: true, recent: true, last_used: 1_770_000_000, free: true }),
  font({ name: "Kinnari", name_th: "กินรี", designer_name: "Thai Linux Working Group", file_count: 6, is_favourite: true }),
  font({ name: "Loma", name_th: "โลมา", designer_name: "Thai Linux Working Group", file_count: 4 }),
  font({ name: "Norasi", name_th: "นรสีห์", designer_name: "Thai Linux Working Group", file_count: 6, is_favourite: true, recent: true, last_used: 1_760_000_000 }),
  font({ name: "Sawasdee", name_th: "สวัสดี", designer_name: "Pol Udomwittayanukul", file_count: 4 }),
  font({ name: "Umpush", name_th: "อุ้มผัด", designer_name: "Widhaya Trisarnwadhana", file_count: 0 }),
  font({ name: "Purisa", name_th: "ภูริษา", designer_name: "Widhaya Trisarnwadhana", file_count: 4 }),
];

function preview(args, backend) {
  const row = backend.state.fonts.find((f) => f.id === args.fontId);
  return ok(
    previewImage({
      family: PREVIEW_FAMILY[row?.name] ?? "Garuda",
      text: args.text ?? "เป็นมนุษย์สุดประเสริฐเลิศคุณค่า กว่าบรรดาฝูงสัตว์เดรัจฉาน",
      width: 1900,
      height: 120,
    }),
  );
}

/** Styles of a stored font as the program reads them; the second row lacks a character of the sample. */
const STYLES = [
  { name: "Garuda.otf", weight: "regular", style: "Regular" },
  { name: "Garuda-Bold.otf", weight: "bold", style: "Bold" },
  { name: "Garuda-Oblique.otf", weight: "oblique", style: "Oblique" },
  { name: "Garuda-BoldOblique.otf", weight: "bold-oblique", style: "Bold Oblique" },
];

function fontDetails(args, backend) {
  const at = backend.state.fonts.findIndex((f) => f.id === args.fontId);
  if (at === 0) return ok({ files: STYLES, covers: { thai: true, latin: true, digits: true }, missing: [] });
  return ok({ files: [{ name: "font.ttf", weight: "regular", style: null }], covers: null, missing: at === 1 ? ["ฤ", "ๅ"] : null });
}

function styledPreview(args, backend) {
  if (args.weight === undefined) return preview(args, backend);
  return ok(
    previewImage({
      text: args.text ?? "เป็นมนุษย์สุดประเสริฐเลิศคุณค่า",
      width: 1400,
      height: 110,
      weight: args.weight.includes("bold") ? "bold" : "normal",
      slant: args.weight.includes("oblique") ? "oblique" : "normal",
    }),
  );
}

const CLASH = "มีฟอนต์ชื่อเดียวกันในเครื่องอยู่แล้ว: Garuda จาก /usr/share/fonts/truetype/tlwg โปรแกรมอื่นจะเลือกตัวนั้น";

const LIBRARY = { ...SIGNED_IN, fonts: FONTS, busy_font: { font_id: FONTS[2].id, done: 2, total: 4 } };

async function previewsShown(page) {
  await until(
    () =>
      page.locator(".preview-image").evaluateAll((images) => images.length >= 5 && images.every((i) => i.style.visibility !== "hidden")),
    { what: "previews drawn" },
  );
}

const SCREENS = [
  {
    name: "sign-in-notice",
    options: { state: { screen: "login", notice: "เซสชันหมดอายุ กรุณาเข้าสู่ระบบอีกครั้ง" } },
    ready: (page) => page.getByText("เซสชันหมดอายุ กรุณาเข้าสู่ระบบอีกครั้ง").waitFor(),
  },
  {
    name: "sign-in-error",
    options: { state: { screen: "login" }, handlers: { login: () => fail("invalid_credentials", "อีเมลหรือรหัสผ่านไม่ถูกต้อง") } },
    ready: async (page) => {
      await page.getByRole("textbox", { name: "อีเมล" }).fill("member@glyphix.app");
      await page.getByLabel("รหัสผ่าน", { exact: true }).fill("wrong");
      await page.locator('button[type="submit"]').click();
      await page.locator(".form-error").waitFor();
    },
  },
  {
    name: "one-time-code",
    options: { state: { screen: "login" }, handlers: { login: () => ok({ mfa_required: true }) } },
    ready: async (page) => {
      await page.getByRole("textbox", { name: "อีเมล" }).fill("mfa@glyphix.app");
      await page.getByLabel("รหัสผ่าน", { exact: true }).fill("secret");
      await page.locator('button[type="submit"]').click();
      await page.getByRole("textbox", { name: "รหัสยืนยัน" }).fill("1234");
    },
  },
  {
    name: "library",
    options: { state: LIBRARY, handlers: { preview } },
    ready: previewsShown,
  },
  {
    name: "library-tester-and-toast",
    options: { state: LIBRARY, handlers: { preview, set_favourite: () => fail("offline", "เชื่อมต่ออินเทอร์เน็ตไม่ได้ กรุณาตรวจการเชื่อมต่อแล้วลองใหม่") } },
    ready: async (page) => {
      await page.getByRole("textbox", { name: "ข้อความสำหรับดูตัวอย่างฟอนต์" }).fill("สวัสดีครับ ฟอนต์ไทยสวยๆ");
      await page.getByRole("button", { name: "ถูกใจ Loma", exact: true }).click();
      await page.locator(".toast").waitFor();
      await until(() => page.locator(".preview-image").evaluateAll((images) => images.some((i) => i.dataset.src && i.style.visibility !== "hidden")));
      await previewsShown(page);
    },
  },
  {
    name: "library-update-bar",
    options: { state: { ...LIBRARY, busy_font: null, update_version: "0.3.0" }, handlers: { preview } },
    ready: async (page) => {
      await page.getByRole("button", { name: "ปิดการแจ้งเตือนเวอร์ชันใหม่" }).waitFor();
      await previewsShown(page);
    },
  },
  {
    name: "library-styles",
    options: {
      state: {
        ...LIBRARY,
        busy_font: null,
        fonts: [{ ...FONTS[0], ready: { styles: 4, problems: [], clash: CLASH } }, ...FONTS.slice(1)],
      },
      handlers: { preview: styledPreview, font_details: fontDetails },
    },
    ready: async (page) => {
      await page.getByRole("button", { name: "ดูทุกสไตล์ Garuda" }).click();
      await until(
        () => page.locator(".style-panel .preview-image").evaluateAll((images) => images.length === 4 && images.every((i) => i.style.visibility !== "hidden")),
        { what: "the styles' previews drawn" },
      );
      await page.locator(".missing-characters").waitFor();
      await previewsShown(page);
    },
  },
  {
    name: "library-empty-search",
    options: { state: LIBRARY, handlers: { preview } },
    ready: async (page) => {
      await filterOf(page).selectOption("favourite");
      await page.getByRole("searchbox", { name: "ค้นหาฟอนต์" }).fill("xyz");
      await page.locator(".empty-list").waitFor();
    },
  },
  {
    name: "settings",
    options: { state: { ...LIBRARY, update_version: "0.3.0", update_dismissed: true }, handlers: { preview } },
    ready: async (page) => {
      await page.getByRole("button", { name: "member@glyphix.app" }).click();
      await page.getByRole("heading", { name: "ตั้งค่า" }).waitFor();
    },
  },
  {
    name: "close-dialog",
    options: { state: { ...LIBRARY, busy_font: null, close_prompt: true }, handlers: { preview } },
    ready: async (page) => {
      await page.getByRole("alertdialog").waitFor();
      await previewsShown(page);
    },
  },
  {
    name: "outdated",
    options: { state: { screen: "outdated", email: "member@glyphix.app" } },
    ready: (page) => page.getByRole("heading", { name: "ต้องอัปเดตแอปก่อนใช้งานต่อ" }).waitFor(),
  },
  {
    name: "connecting",
    options: { handlers: { get_state: () => deferred().promise } },
    // A title alone: only the heading face is needed.
    faces: [/^Noto Sans Thai 800 thai$/],
    ready: (page) => page.getByRole("heading", { name: "กำลังเชื่อมต่อ…" }).waitFor(),
  },
  {
    name: "failed",
    options: { bridge: false },
    ready: (page) => page.getByRole("heading", { name: "เชื่อมต่อกับตัวแอปไม่ได้" }).waitFor(),
  },
];

/**
 * Known and accepted: the update bar's "ไว้ก่อน" button carries the fixed accessible
 * label "ปิดการแจ้งเตือนเวอร์ชันใหม่", which does not contain its visible word.
 */
const ACCEPTED = [{ id: "label-content-name-mismatch", node: ".text-button" }];

async function seriousViolations(page) {
  await page.evaluate(await axeSource);
  const violations = await page.evaluate(async () => {
    const result = await window.axe.run(document, { resultTypes: ["violations"] });
    return result.violations.map((v) => ({ id: v.id, impact: v.impact, nodes: v.nodes.map((n) => n.target.join(" ")) }));
  });
  return violations
    .filter((v) => v.impact === "serious" || v.impact === "critical")
    .map((v) => ({ ...v, nodes: v.nodes.filter((node) => !ACCEPTED.some((a) => a.id === v.id && a.node === node)) }))
    .filter((v) => v.nodes.length > 0);
}

/** The Thai and Latin faces of the interface fonts that the page has actually loaded. */
function loadedFaces(page) {
  return page.evaluate(async () => {
    await document.fonts.ready;
    return [...document.fonts]
      .filter((face) => face.status === "loaded")
      .map((face) => `${face.family.replaceAll('"', "")} ${face.weight} ${face.unicodeRange.includes("U+E01-E5B") ? "thai" : "latin"}`)
      .sort();
  });
}

describe("screens", () => {
  for (const screen of SCREENS) {
    test(screen.name, () =>
      withPage(screen.options, async ({ page }) => {
        await screen.ready(page);
        await mkdir(screenshots, { recursive: true });
        const faces = await loadedFaces(page);
        for (const face of screen.faces ?? [/^IBM Plex Sans Thai Looped \d+ thai$/, /^Noto Sans Thai 800 thai$/]) {
          assert.ok(faces.some((loaded) => face.test(loaded)), `${face} not among the loaded faces: ${faces}`);
        }
        // Let transitions finish before the picture.
        await page.waitForTimeout(200);
        await page.screenshot({ path: path.join(screenshots, `${screen.name}.png`) });
        assert.deepEqual(await seriousViolations(page), []);
      }),
    );
  }
});

test("each interface face comes as a Thai and a Latin file with its own range", () =>
  withPage({ bridge: false }, async ({ page }) => {
    await page.getByRole("heading", { name: "เชื่อมต่อกับตัวแอปไม่ได้" }).waitFor();
    await expectSoon(
      async () => (await loadedFaces(page)).filter((f) => f.startsWith("IBM")).length > 0,
      true,
    );
    // Both subsets of the body face are there as separate faces with their own ranges.
    const ranges = await page.evaluate(() =>
      [...document.fonts].filter((f) => f.family.includes("Plex") && f.weight === "400").map((f) => f.unicodeRange).sort(),
    );
    assert.equal(ranges.length, 2);
    assert.ok(ranges.some((r) => r.includes("U+E01-E5B")) && ranges.some((r) => r.startsWith("U+0-FF")), ranges.join(" | "));
  }));
