// The library view: counts, search, filter with pinned rows, rows, switches, hearts, toast.
import assert from "node:assert/strict";
import { describe, test } from "node:test";
import { deferred, fail, ok } from "./support/fake-backend.mjs";
import { expectSoon, settle } from "./support/eventually.mjs";
import { font, library, SIGNED_IN } from "./support/fixtures.mjs";
import { filterOf } from "./support/filter.mjs";
import { pageTests } from "./support/page-test.mjs";

const withPage = pageTests();

const BUSY = fail("busy", "กำลังเปิดฟอนต์อีกตัวอยู่ รอให้เสร็จก่อน");

function ui(page) {
  return {
    count: page.locator(".title-count"),
    search: page.getByRole("searchbox", { name: "ค้นหาฟอนต์" }),
    filter: filterOf(page),
    tester: page.getByRole("textbox", { name: "ข้อความสำหรับดูตัวอย่างฟอนต์" }),
    names: () => page.locator(".font-name").allTextContents(),
    options: () => filterOf(page).options(),
    empty: page.locator(".empty-list"),
    switchOf: (name) => page.getByRole("switch", { name: `เปิดใช้ฟอนต์ ${name}` }),
    toast: page.locator(".toast"),
  };
}

const MIXED = [
  font({ name: "Garuda", name_th: "ครุฑ", designer_name: "TLWG", active: true, recent: true, last_used: 300 }),
  font({ name: "Kinnari", name_th: "กินรี", designer_name: "Pol Udomwittayanukul", is_favourite: true }),
  font({ name: "Loma", name_th: "โลมา", designer_name: "TLWG", recent: true, last_used: 900, is_favourite: true }),
  font({ name: "Sawasdee", name_th: "สวัสดี", designer_name: null, active: true, recent: true, last_used: 100 }),
];

describe("title row, search and filter", () => {
  test("counts: loading, whole library, narrowed by search or filter", () =>
    withPage({ state: { ...SIGNED_IN, fonts: MIXED, library_loading: true } }, async ({ page, backend }) => {
      const { count, search, filter, options } = ui(page);
      await expectSoon(() => count.textContent(), "กำลังโหลด…");
      await backend.push({ library_loading: false });
      await expectSoon(() => count.textContent(), "4 ตัว");
      assert.deepEqual(await options(), ["ทั้งหมด (4)", "เปิดใช้งานอยู่ (2)", "ใช้งานล่าสุด (3)", "ถูกใจ (2)"]);
      await search.fill("  TLWG ");
      await expectSoon(() => count.textContent(), "แสดง 2 จาก 4 ตัว");
      // The select counts ignore the search.
      assert.deepEqual(await options(), ["ทั้งหมด (4)", "เปิดใช้งานอยู่ (2)", "ใช้งานล่าสุด (3)", "ถูกใจ (2)"]);
      await search.fill("   ");
      await expectSoon(() => count.textContent(), "4 ตัว");
      await filter.selectOption("favourite");
      await expectSoon(() => count.textContent(), "แสดง 2 จาก 4 ตัว");
    }));

  const searches = [
    { search: "gar", shown: ["Garuda"] },
    { search: "KINN", shown: ["Kinnari"] },
    { search: "โลมา", shown: ["Loma"] },
    { search: "udom", shown: ["Kinnari"] },
    { search: "  tlwg  ", shown: ["Garuda", "Loma"] },
    { search: "", shown: ["Garuda", "Kinnari", "Loma", "Sawasdee"] },
  ];
  test("search matches name, Thai name or designer, trimmed and ignoring case", () =>
    withPage({ state: { ...SIGNED_IN, fonts: MIXED } }, async ({ page }) => {
      for (const { search, shown } of searches) {
        await ui(page).search.fill(search);
        await expectSoon(ui(page).names, shown);
      }
    }));

  test("under \"recent\": pinned order by last use, rows that became recent since come first", () =>
    withPage({ state: { ...SIGNED_IN, fonts: MIXED } }, async ({ page, backend }) => {
      const { filter, names } = ui(page);
      await filter.selectOption("recent");
      await expectSoon(names, ["Loma", "Garuda", "Sawasdee"]);
      // Garuda is used again, Kinnari for the first time: Kinnari is not pinned and leads;
      // Garuda keeps its pinned place.
      const now = 2000;
      await backend.push({
        fonts: MIXED.map((f) =>
          f.name === "Garuda" || f.name === "Kinnari" ? { ...f, recent: true, last_used: f.name === "Garuda" ? now : now - 1 } : f,
        ),
      });
      await expectSoon(names, ["Kinnari", "Loma", "Garuda", "Sawasdee"]);
      await filter.selectOption("all");
      await filter.selectOption("recent");
      await expectSoon(names, ["Garuda", "Kinnari", "Loma", "Sawasdee"]);
    }));

  const pinned = [
    {
      filter: "active",
      label: "เปิดใช้งานอยู่",
      change: (f) => (f.name === "Garuda" ? { ...f, active: false } : f),
      before: ["Garuda", "Sawasdee"],
      after: ["Sawasdee"],
    },
    {
      filter: "favourite",
      label: "ถูกใจ",
      change: (f) => (f.name === "Loma" ? { ...f, is_favourite: false } : f),
      before: ["Kinnari", "Loma"],
      after: ["Kinnari"],
    },
  ];
  for (const c of pinned) {
    test(`under "${c.filter}" a row that stops matching stays until the filter changes`, () =>
      withPage({ state: { ...SIGNED_IN, fonts: MIXED } }, async ({ page, backend }) => {
        const { filter, names, options } = ui(page);
        await filter.selectOption(c.filter);
        await expectSoon(names, c.before);
        await backend.push({ fonts: MIXED.map(c.change) });
        await expectSoon(async () => (await options()).find((o) => o.startsWith(c.label)), `${c.label} (1)`);
        assert.deepEqual(await names(), c.before);
        await filter.selectOption("all");
        await filter.selectOption(c.filter);
        await expectSoon(names, c.after);
      }));
  }

  const empties = [
    { fonts: [], filter: "all", search: "", text: "ยังไม่มีฟอนต์ในคลัง" },
    { fonts: [font()], filter: "active", search: "", text: "ยังไม่ได้เปิดใช้ฟอนต์ไหน · กดสวิตช์ที่แถวไหนก็ได้เพื่อเริ่มใช้" },
    { fonts: [font()], filter: "recent", search: "", text: "ยังไม่มีประวัติ · ฟอนต์ที่เคยเปิดใช้จะมารออยู่ที่นี่" },
    { fonts: [font()], filter: "favourite", search: "", text: "ยังไม่มีฟอนต์ที่ถูกใจ · กดหัวใจที่แถวไหนก็ได้เพื่อบันทึกไว้" },
    { fonts: [font({ active: true })], filter: "active", search: " xyz ", text: "ไม่พบฟอนต์ที่ตรงกับ “xyz”" },
  ];
  test("the empty list explains itself by filter; a search that matches nothing wins", () =>
    withPage({ state: { ...SIGNED_IN } }, async ({ page, backend }) => {
      const { filter, search, empty } = ui(page);
      for (const c of empties) {
        await search.fill("");
        await filter.selectOption("all");
        await backend.push({ fonts: c.fonts });
        await filter.selectOption(c.filter);
        await search.fill(c.search);
        await expectSoon(() => empty.textContent(), c.text);
      }
    }));

  test("no empty-list line while the library loads", () =>
    withPage({ state: { ...SIGNED_IN, library_loading: true } }, async ({ page }) => {
      await expectSoon(() => ui(page).count.textContent(), "กำลังโหลด…");
      assert.equal(await ui(page).empty.count(), 0);
    }));

  const escapes = [
    { box: "search", fill: (u) => u.search.fill("gar"), read: (u) => u.search.inputValue(), cleared: "" },
    { box: "tester", fill: (u) => u.tester.fill("สวัสดี"), read: (u) => u.tester.inputValue(), cleared: "" },
    { box: "filter", fill: async (u) => (await u.filter.selectOption("favourite"), await u.filter.focus()), read: (u) => u.filter.inputValue(), cleared: "all" },
  ];
  for (const c of escapes) {
    test(`Escape in the ${c.box} clears it and goes no further`, () =>
      withPage({ state: { ...SIGNED_IN, fonts: MIXED }, handlers: { activate: () => BUSY } }, async ({ page }) => {
        const u = ui(page);
        await u.switchOf("Kinnari").click();
        await u.toast.waitFor();
        await c.fill(u);
        await page.keyboard.press("Escape");
        assert.equal(await c.read(u), c.cleared);
        assert.equal(await u.toast.count(), 1, "the toast keeps its message");
        // With nothing left to clear, Escape reaches the toast.
        await page.keyboard.press("Escape");
        await u.toast.waitFor({ state: "detached" });
      }));
  }

  test("the tester box and search have clear buttons that empty them and keep the focus", () =>
    withPage({ state: { ...SIGNED_IN, fonts: MIXED } }, async ({ page }) => {
      const u = ui(page);
      for (const [box, clearLabel] of [
        [u.tester, "ล้างข้อความทดสอบ"],
        [u.search, "ล้างคำค้นหา"],
      ]) {
        assert.equal(await page.getByRole("button", { name: clearLabel }).count(), 0);
        await box.fill("abc");
        await page.getByRole("button", { name: clearLabel }).click();
        assert.equal(await box.inputValue(), "");
        assert.equal(await box.evaluate((e) => e === document.activeElement), true);
      }
    }));

  test("the tester box takes at most 120 characters", () =>
    withPage({ state: { ...SIGNED_IN, fonts: MIXED } }, async ({ page }) => {
      const tester = ui(page).tester;
      await tester.fill("ก".repeat(150));
      assert.equal((await tester.inputValue()).length, 120);
    }));
});

describe("rows", () => {
  test("byline lists the present items; progress and no-files texts", () =>
    withPage(
      {
        state: {
          ...SIGNED_IN,
          fonts: [
            font({ name: "Garuda", designer_name: "TLWG", file_count: 4, free: true, active: true }),
            font({ name: "Kinnari", designer_name: null, file_count: 0 }),
            font({ name: "Loma", designer_name: "TLWG", file_count: 2 }),
          ],
        },
      },
      async ({ page, backend }) => {
        await expectSoon(
          () => page.locator(".byline").allTextContents(),
          ["TLWG · 4 ฟอนต์ · ฟรี · เปิดใช้งานแล้ว", "0 ฟอนต์", "TLWG · 2 ฟอนต์"],
        );
        assert.deepEqual(await page.locator(".row-status").allTextContents(), ["ยังไม่มีไฟล์"]);
        assert.equal(await ui(page).switchOf("Kinnari").isDisabled(), true);
        await backend.push({ busy_font: { font_id: backend.state.fonts[2].id, done: 1, total: 2 } });
        await expectSoon(() => page.locator(".row-status").allTextContents(), ["ยังไม่มีไฟล์", "กำลังดึง 1/2…"]);
      },
    ));

  test("while a font is fetched every switch and the switch-off-all button are disabled", () =>
    withPage({ state: { ...SIGNED_IN, fonts: MIXED } }, async ({ page, backend }) => {
      const offAll = page.getByRole("button", { name: "ปิดทั้งหมด (2)" });
      const enabled = async () => [
        await offAll.isEnabled(),
        ...(await page.getByRole("switch").evaluateAll((all) => all.map((s) => !s.disabled))),
      ];
      await expectSoon(enabled, [true, true, true, true, true]);
      await backend.push({ busy_font: { font_id: MIXED[1].id, done: 0, total: 4 } });
      await expectSoon(enabled, [false, false, false, false, false]);
      assert.deepEqual(await page.locator(".row-status").allTextContents(), ["กำลังดึง 0/4…"]);
      // Hearts stay usable: favourites are not font operations.
      assert.equal(await page.getByRole("button", { name: "ถูกใจ Garuda", exact: true }).isEnabled(), true);
      await backend.push({ busy_font: null });
      await expectSoon(enabled, [true, true, true, true, true]);
    }));

  test("switches call activate or deactivate and disable the list until the answer", async () => {
    const answer = deferred();
    await withPage({ state: { ...SIGNED_IN, fonts: MIXED }, handlers: { activate: () => answer.promise } }, async ({ page, backend }) => {
      const u = ui(page);
      assert.equal(await u.switchOf("Garuda").getAttribute("aria-checked"), "true");
      assert.equal(await u.switchOf("Kinnari").getAttribute("aria-checked"), "false");
      await u.switchOf("Kinnari").click();
      await expectSoon(() => u.switchOf("Garuda").isDisabled(), true);
      assert.equal(await page.getByRole("button", { name: "ปิดทั้งหมด (2)" }).isDisabled(), true);
      answer.resolve(ok(null));
      await expectSoon(() => u.switchOf("Garuda").isDisabled(), false);
      await u.switchOf("Garuda").click();
      await expectSoon(
        () => backend.calls.filter((c) => c.command === "activate" || c.command === "deactivate"),
        [
          { command: "activate", args: { fontId: MIXED[1].id } },
          { command: "deactivate", args: { fontId: MIXED[0].id } },
        ],
      );
    });
  });

  test("the heart asks for the opposite mark and is labelled by its state", () =>
    withPage({ state: { ...SIGNED_IN, fonts: MIXED } }, async ({ page, backend }) => {
      const on = page.getByRole("button", { name: "เอาออกจากถูกใจ Kinnari" });
      const off = page.getByRole("button", { name: "ถูกใจ Garuda", exact: true });
      assert.deepEqual([await on.getAttribute("aria-pressed"), await on.getAttribute("title")], ["true", "เอาออกจากถูกใจ"]);
      assert.deepEqual([await off.getAttribute("aria-pressed"), await off.getAttribute("title")], ["false", "ถูกใจ"]);
      await on.click();
      await off.click();
      await expectSoon(
        () => backend.callsOf("set_favourite"),
        [
          { fontId: MIXED[1].id, on: false },
          { fontId: MIXED[0].id, on: true },
        ],
      );
    }));

  test("switch-off-all shows the count of fonts on and calls deactivate_all", () =>
    withPage({ state: { ...SIGNED_IN, fonts: MIXED } }, async ({ page, backend }) => {
      await page.getByRole("button", { name: "ปิดทั้งหมด (2)" }).click();
      await expectSoon(() => backend.callsOf("deactivate_all"), [{}]);
      await backend.push({ fonts: MIXED.map((f) => ({ ...f, active: false })) });
      await page.getByRole("button", { name: /ปิดทั้งหมด/ }).waitFor({ state: "detached" });
    }));

  test("refresh: disabled and spinning while it runs or while the library loads", async () => {
    const answer = deferred();
    await withPage({ state: { ...SIGNED_IN, fonts: MIXED }, handlers: { refresh_library: () => answer.promise } }, async ({ page, backend }) => {
      const refresh = page.getByRole("button", { name: "รีเฟรชรายการฟอนต์" });
      const state = async () => [await refresh.isDisabled(), await refresh.locator(".spinning").count()];
      await expectSoon(state, [false, 0]);
      await refresh.click();
      await expectSoon(state, [true, 1]);
      // A running op disables the list as well.
      assert.equal(await ui(page).switchOf("Garuda").isDisabled(), true);
      answer.resolve(ok(null));
      await expectSoon(state, [false, 0]);
      await backend.push({ library_loading: true });
      await expectSoon(state, [true, 1]);
    });
  });
});

describe("update bar and toast", () => {
  test("the update bar offers the download and can be put off", () =>
    withPage({ state: { ...SIGNED_IN, fonts: MIXED, update_version: "0.3.0" } }, async ({ page, backend }) => {
      await page.getByText("มีเวอร์ชันใหม่ 0.3.0 · ติดตั้งทับได้เลย ไม่ต้องลบของเก่า", { exact: true }).waitFor();
      await page.getByRole("button", { name: "เปิดหน้าดาวน์โหลด" }).click();
      await page.getByRole("button", { name: "ปิดการแจ้งเตือนเวอร์ชันใหม่" }).click();
      await expectSoon(() => backend.calls.filter((c) => !["get_state", "preview", "font_details"].includes(c.command)), [
        { command: "open_external", args: { target: "download" } },
        { command: "dismiss_update", args: {} },
      ]);
      await backend.push({ update_dismissed: true });
      await page.getByText("มีเวอร์ชันใหม่ 0.3.0", { exact: false }).waitFor({ state: "detached" });
    }));

  test("a failed action shows in the toast, dismissed by a click; a notice stays", () =>
    withPage({ state: { ...SIGNED_IN, fonts: MIXED, notice: "ตอนนี้ออฟไลน์อยู่ ฟอนต์ที่เปิดไว้ยังใช้งานได้" }, handlers: { activate: () => BUSY } }, async ({ page }) => {
      const u = ui(page);
      await expectSoon(() => u.toast.textContent(), "ตอนนี้ออฟไลน์อยู่ ฟอนต์ที่เปิดไว้ยังใช้งานได้");
      await page.keyboard.press("Escape");
      await settle();
      assert.equal(await u.toast.textContent(), "ตอนนี้ออฟไลน์อยู่ ฟอนต์ที่เปิดไว้ยังใช้งานได้");
      await u.switchOf("Kinnari").click();
      const dismissible = page.getByRole("button", { name: BUSY.error.message });
      await dismissible.waitFor();
      assert.equal(await dismissible.getAttribute("title"), "ปิดข้อความนี้ (Esc)");
      await dismissible.click();
      await expectSoon(() => u.toast.textContent(), "ตอนนี้ออฟไลน์อยู่ ฟอนต์ที่เปิดไว้ยังใช้งานได้");
    }));

  test("a failed action's message goes away after 6 seconds", () =>
    withPage({ state: { ...SIGNED_IN, fonts: MIXED }, handlers: { activate: () => BUSY }, clock: true }, async ({ page }) => {
      await page.clock.runFor(100);
      await ui(page).switchOf("Kinnari").click();
      await ui(page).toast.waitFor();
      await page.clock.runFor(5800);
      assert.equal(await ui(page).toast.count(), 1);
      await page.clock.runFor(300);
      await ui(page).toast.waitFor({ state: "detached" });
    }));
});

describe("large library", () => {
  test("5000 fonts: only the rows near the visible part exist, and scrolling reaches the last", () =>
    withPage({ state: { ...SIGNED_IN, fonts: library(5000) }, handlers: { preview: () => new Promise(() => {}) } }, async ({ page }) => {
      await expectSoon(() => ui(page).count.textContent(), "5000 ตัว");
      const rendered = await page.locator(".font-row").count();
      assert.ok(rendered > 0 && rendered < 20, `rendered ${rendered} rows`);
      const started = Date.now();
      await page.locator(".font-list").evaluate((list) => (list.scrollTop = list.scrollHeight));
      await page.getByText("Tlwg Typist 500", { exact: true }).waitFor();
      assert.equal(
        await page.locator(".font-row").last().getAttribute("aria-posinset"),
        "5000",
      );
      assert.ok(Date.now() - started < 2000, "scrolling to the end took too long");
      // Narrowing the list while scrolled far down still shows its rows.
      await ui(page).search.fill("typist 5");
      await expectSoon(() => ui(page).count.textContent(), "แสดง 12 จาก 5000 ตัว");
      await expectSoon(async () => (await ui(page).names()).at(-1), "Tlwg Typist 500");
    }));
});

test("the persistent notice leaves the last row's controls free, however tall it is", () =>
  withPage({ viewport: { width: 900, height: 600 }, state: { ...SIGNED_IN, fonts: library(11), notice: "ฟอนต์ 2 ตัวถูกปิด\n".repeat(8) } }, async ({ page }) => {
    await page.locator(".toast").waitFor();
    await page.locator(".font-list").evaluate((list) => list.scrollTo(0, list.scrollHeight));
    const last = page.getByRole("switch", { name: "เปิดใช้ฟอนต์ Garuda 2" });
    await last.waitFor();
    const free = async () => last.evaluate((control) => {
      const box = control.getBoundingClientRect();
      const hit = document.elementFromPoint(box.x + box.width / 2, box.y + box.height / 2);
      return hit === control || control.contains(hit);
    });
    await expectSoon(free, true);
  }));

describe("the filter's list, drawn by the page", () => {
  test("opens in the page's own font; chosen by click, by arrows when closed, by Enter when open", () =>
    withPage({ state: { ...SIGNED_IN, fonts: MIXED } }, async ({ page }) => {
      const filter = filterOf(page);
      await filter.box.click();
      const list = page.getByRole("listbox", { name: "กรองฟอนต์" });
      await list.waitFor();
      const fonts = await page.evaluate(() => [
        getComputedStyle(document.querySelector(".filter-option")).fontFamily,
        getComputedStyle(document.body).fontFamily,
      ]);
      assert.equal(fonts[0], fonts[1]);
      assert.equal(await page.locator("select").count(), 0, "a native select is back");
      await list.getByRole("option", { name: "ถูกใจ (2)" }).click();
      await expectSoon(() => filter.inputValue(), "favourite");
      assert.equal(await list.count(), 0);

      // Closed: the arrows step through the choices, as a select's do. (The pointer
      // goes away first: hovering a choice highlights it.)
      await page.mouse.move(0, 0);
      await filter.focus();
      await page.keyboard.press("ArrowUp");
      await expectSoon(() => filter.inputValue(), "recent");
      // Open: the arrows move the highlight only; Enter chooses; Escape just closes.
      await page.keyboard.press("Enter");
      await list.waitFor();
      await page.keyboard.press("ArrowUp");
      await page.keyboard.press("Escape");
      await list.waitFor({ state: "detached" });
      assert.equal(await filter.inputValue(), "recent");
      await page.keyboard.press("Enter");
      await page.keyboard.press("ArrowUp");
      await page.keyboard.press("Enter");
      await expectSoon(() => filter.inputValue(), "active");
      // A press elsewhere closes it.
      await filter.box.click();
      await list.waitFor();
      await page.locator(".title-count").click();
      await list.waitFor({ state: "detached" });
      assert.equal(await filter.inputValue(), "active");
    }));
});
