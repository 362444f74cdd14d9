// Preview boxes: lazy, debounced, at most four in flight, remembered for the page's lifetime.
import assert from "node:assert/strict";
import { describe, test } from "node:test";
import { deferred, fail, ok } from "./support/fake-backend.mjs";
import { expectSoon, settle, until } from "./support/eventually.mjs";
import { font, library, previewImage, SIGNED_IN } from "./support/fixtures.mjs";
import { pageTests } from "./support/page-test.mjs";

const withPage = pageTests();

const DEFAULT_SAMPLE =
  "เป็นมนุษย์สุดประเสริฐเลิศคุณค่า กว่าบรรดาฝูงสัตว์เดรัจฉาน จงฝ่าฟันพัฒนาวิชาการ อย่าล้างผลาญฤๅเข่นฆ่าบีฑาใคร";

/** An image per font and text, so a test can tell which answer a row shows. */
function imageFor({ fontId, text }, height = 120) {
  return previewImage({ text: `${fontId.slice(-4)} ${text ?? DEFAULT_SAMPLE}`, height });
}

const answerAtOnce = (args) => ok(imageFor(args));

function tester(page) {
  return page.getByRole("textbox", { name: "ข้อความสำหรับดูตัวอย่างฟอนต์" });
}

/** The image each row shows, in row order ("" while it has none). */
function shownImages(page) {
  return page.locator(".font-row").evaluateAll((rows) => rows.map((row) => row.querySelector(".preview-image")?.getAttribute("data-src") ?? ""));
}

describe("what is asked for", () => {
  test("the default sample is asked for with a null text, a typed one trimmed", () =>
    withPage({ state: { ...SIGNED_IN, fonts: library(2) }, handlers: { preview: answerAtOnce } }, async ({ page, backend }) => {
      const [a, b] = backend.state.fonts;
      await expectSoon(() => backend.callsOf("preview"), [
        { fontId: a.id, text: null },
        { fontId: b.id, text: null },
      ]);
      await expectSoon(() => shownImages(page), [imageFor({ fontId: a.id }), imageFor({ fontId: b.id })]);
      await tester(page).fill("  สวัสดี  ");
      await expectSoon(() => backend.callsOf("preview").slice(2), [
        { fontId: a.id, text: "สวัสดี" },
        { fontId: b.id, text: "สวัสดี" },
      ]);
    }));

  test("a font without files asks for nothing and shows no skeleton", () =>
    withPage(
      { state: { ...SIGNED_IN, fonts: [font({ file_count: 0 }), font()] }, handlers: { preview: () => new Promise(() => {}) } },
      async ({ page, backend }) => {
        const [empty, full] = backend.state.fonts;
        await expectSoon(() => backend.callsOf("preview").map((c) => c.fontId), [full.id]);
        await settle(300);
        assert.deepEqual(backend.callsOf("preview").map((c) => c.fontId), [full.id]);
        assert.equal(await page.locator(".font-row").first().locator(".preview-skeleton").count(), 0);
        assert.notEqual(empty.id, full.id);
      },
    ));

  test("only rows within 200 px of the visible part ask; scrolling brings the others", () =>
    withPage({ state: { ...SIGNED_IN, fonts: library(40) }, handlers: { preview: answerAtOnce } }, async ({ page, backend }) => {
      const nearIds = () =>
        page.locator(".font-list").evaluate((list) => {
          const view = list.getBoundingClientRect();
          return [...list.querySelectorAll(".font-row")]
            .filter((row) => {
              const box = row.getBoundingClientRect();
              return box.top < view.bottom + 200 && box.bottom > view.top - 200;
            })
            .map((row) => row.querySelector(".switch").getAttribute("aria-label"));
        });
      const askedNames = () => {
        const names = new Map(backend.state.fonts.map((f) => [f.id, `เปิดใช้ฟอนต์ ${f.name}`]));
        return backend.callsOf("preview").map((c) => names.get(c.fontId));
      };
      const near = await nearIds();
      assert.ok(near.length < (await page.locator(".font-row").count()), "some rendered rows lie beyond the margin");
      await expectSoon(askedNames, near);
      await settle(200);
      assert.deepEqual(askedNames(), near);

      await page.locator(".font-list").evaluate((list) => (list.scrollTop = list.scrollHeight));
      await until(() => askedNames().includes(`เปิดใช้ฟอนต์ ${backend.state.fonts[39].name}`), { what: "the last row's preview" });
    }));

  test("a fling asks nothing for the rows it passes; the rows where it stops ask after a short pause", () =>
    withPage({ state: { ...SIGNED_IN, fonts: library(400) }, handlers: { preview: answerAtOnce }, clock: true }, async ({ page, backend }) => {
      await until(() => backend.callsOf("preview").length > 0, { what: "the first screen's previews", clockOf: page });
      await settle(200);
      const list = page.locator(".font-list");
      const shownIds = () =>
        list.evaluate((element) =>
          [...element.querySelectorAll(".font-row")]
            .filter((row) => {
              const box = row.getBoundingClientRect();
              const view = element.getBoundingClientRect();
              return box.top < view.bottom && box.bottom > view.top;
            })
            .map((row) => row.querySelector(".switch").getAttribute("aria-label")),
        );
      const names = new Map(backend.state.fonts.map((f) => [f.id, `เปิดใช้ฟอนต์ ${f.name}`]));
      const askedNames = () => new Set(backend.callsOf("preview").map((c) => names.get(c.fontId)));
      const before = backend.callsOf("preview").length;

      // Frames of the page: real time for its rendering, the clock for its timers and effects.
      const frames = async (n) => {
        for (let i = 0; i < n; i++) {
          await settle(30);
          await page.clock.runFor(16);
        }
      };
      // Steps 64 ms apart, each far past the last: the rows of each show for a moment.
      const passed = new Set();
      for (let step = 1; step <= 6; step++) {
        await list.evaluate((element, top) => (element.scrollTop = top), step * 3000);
        await frames(4);
        if (step < 6) for (const name of await shownIds()) passed.add(name);
      }
      assert.ok(passed.size >= 20, `the fling showed rows on its way (${passed.size})`);
      assert.equal(backend.callsOf("preview").length, before, "nothing asked while the list was moving");

      const stopped = await shownIds();
      await page.clock.runFor(120);
      await until(() => stopped.every((name) => askedNames().has(name)), { what: "the previews where the fling stopped", clockOf: page });
      assert.deepEqual([...passed].filter((name) => askedNames().has(name)), []);
    }));
});

describe("typing in the tester box", () => {
  test("previews wait for a 500 ms pause after the last keystroke", () =>
    withPage({ state: { ...SIGNED_IN, fonts: library(3) }, handlers: { preview: answerAtOnce }, clock: true }, async ({ page, backend }) => {
      await until(() => backend.callsOf("preview").length === 3, { what: "the default previews", clockOf: page });
      const asked = (text) => backend.callsOf("preview").filter((c) => c.text === text).length;

      await tester(page).pressSequentially("สวัสดี");
      await page.clock.runFor(499);
      assert.equal(asked("สวัสดี"), 0);
      await page.clock.runFor(40);
      await until(() => asked("สวัสดี") === 3, { what: "previews of the typed text" });

      // A keystroke inside the pause starts it again.
      await tester(page).press("a");
      await page.clock.runFor(300);
      await tester(page).press("b");
      await page.clock.runFor(300);
      assert.equal(asked("สวัสดีa") + asked("สวัสดีab"), 0);
      await page.clock.runFor(240);
      await until(() => asked("สวัสดีab") === 3, { what: "previews of the longer text" });
      assert.equal(asked("สวัสดีa"), 0);
    }));

  test("clearing reverts every row to the default sample at once, from memory", () =>
    withPage({ state: { ...SIGNED_IN, fonts: library(3) }, handlers: { preview: answerAtOnce } }, async ({ page, backend }) => {
      const fonts = backend.state.fonts;
      const defaults = fonts.map((f) => imageFor({ fontId: f.id }));
      await expectSoon(() => shownImages(page), defaults);
      await tester(page).fill("ทดสอบ");
      await expectSoon(() => shownImages(page), fonts.map((f) => imageFor({ fontId: f.id, text: "ทดสอบ" })));
      const before = backend.callsOf("preview").length;

      await page.getByRole("button", { name: "ล้างข้อความทดสอบ" }).click();
      assert.deepEqual(await shownImages(page), defaults, "no wait for a pause, no new request");
      // The same text again is answered from memory too.
      await tester(page).fill("ทดสอบ");
      await expectSoon(() => shownImages(page), fonts.map((f) => imageFor({ fontId: f.id, text: "ทดสอบ" })));
      assert.equal(backend.callsOf("preview").length, before);
    }));
});

describe("the gate of four", () => {
  test("30 rows visible and a new text: never more than 4 outstanding, served in row order", () => {
    const waiting = [];
    let outstanding = 0;
    let most = 0;
    const preview = (args) => {
      if (args.text === null) return answerAtOnce(args);
      outstanding++;
      most = Math.max(most, outstanding);
      const answer = deferred();
      waiting.push(answer);
      return answer.promise.then((envelope) => {
        outstanding--;
        return envelope;
      });
    };
    return withPage(
      { state: { ...SIGNED_IN, fonts: library(30) }, handlers: { preview }, viewport: { width: 1000, height: 5200 } },
      async ({ page, backend }) => {
        await until(() => backend.callsOf("preview").length === 30, { what: "30 default previews" });
        await tester(page).fill("ทดสอบ");
        for (let served = 0; served < 30; served++) {
          await until(() => waiting.length > 0, { what: `request ${served + 1}` });
          await settle(25);
          assert.ok(outstanding <= 4, `${outstanding} outstanding`);
          const next = waiting.shift();
          next.resolve(ok(previewImage({ text: "ทดสอบ" })));
        }
        assert.equal(most, 4);
        const asked = backend.callsOf("preview").filter((c) => c.text === "ทดสอบ").map((c) => c.fontId);
        assert.deepEqual(asked, backend.state.fonts.map((f) => f.id));
      },
    );
  });
});

describe("the box", () => {
  test("a skeleton two thirds wide and 38 px high after 150 ms; the image at half height, at most 96 px", () => {
    const answers = new Map();
    const preview = (args) => {
      const answer = deferred();
      answers.set(args.fontId, answer);
      return answer.promise;
    };
    return withPage({ state: { ...SIGNED_IN, fonts: library(2) }, handlers: { preview }, clock: true }, async ({ page, backend }) => {
      await until(() => answers.size === 2, { what: "both requests", clockOf: page });
      const skeletons = page.locator(".preview-skeleton");
      await page.clock.runFor(100);
      assert.equal(await skeletons.count(), 0, "no skeleton before 150 ms");
      await page.clock.runFor(60);
      await expectSoon(() => skeletons.count(), 2);
      const [skeleton, box] = await Promise.all([skeletons.first().boundingBox(), page.locator(".preview-box").first().boundingBox()]);
      assert.equal(skeleton.height, 38);
      assert.ok(Math.abs(skeleton.width - (box.width * 2) / 3) < 1, `skeleton ${skeleton.width} of ${box.width}`);

      const [a, b] = backend.state.fonts;
      answers.get(a.id).resolve(ok(previewImage({ width: 1600, height: 120 })));
      answers.get(b.id).resolve(ok(previewImage({ width: 1600, height: 300 })));
      await page.clock.runFor(20);
      const sizes = () =>
        page.locator(".preview-image").evaluateAll((images) =>
          images.map((image) => {
            const box = image.getBoundingClientRect();
            return [Math.round(box.width), Math.round(box.height), getComputedStyle(image).visibility];
          }),
        );
      await expectSoon(sizes, [
        [800, 60, "visible"],
        [512, 96, "visible"],
      ]);
      assert.equal(await skeletons.count(), 0);
    });
  });

  test("of a picture wider than its box only what the box shows is drawn, and more when the box grows", () =>
    withPage(
      { state: { ...SIGNED_IN, fonts: library(1) }, handlers: { preview: () => ok(previewImage({ width: 8000, height: 250 })) } },
      async ({ page }) => {
        await page.setViewportSize({ width: 900, height: 700 });
        const drawn = () =>
          page.locator(".preview-image").evaluate((canvas) => {
            const box = canvas.parentElement.getBoundingClientRect();
            return { css: Math.round(canvas.getBoundingClientRect().width), pixels: canvas.width, height: canvas.height, box: Math.round(box.width) };
          });
        await until(async () => (await drawn()).pixels > 0 && (await drawn()).height === 96, { what: "the preview drawn" });
        // The whole picture would be 3072 px wide at 96 px high.
        const narrow = await drawn();
        assert.ok(narrow.css >= narrow.box && narrow.css < narrow.box + 256, `drawn ${narrow.css} px for a box of ${narrow.box}`);
        assert.equal(narrow.pixels, narrow.css);

        await page.setViewportSize({ width: 1800, height: 700 });
        await until(async () => (await drawn()).css >= (await drawn()).box, { what: "the wider box drawn" });
        const wide = await drawn();
        assert.ok(wide.box > narrow.box + 500 && wide.css < wide.box + 256, `drawn ${wide.css} px for a box of ${wide.box}`);

        await page.setViewportSize({ width: 4000, height: 700 });
        await until(async () => (await drawn()).css === 3072, { what: "the whole picture drawn" });
      },
    ));

  test("a failed preview shows its message in its own box only", () =>
    withPage(
      {
        state: { ...SIGNED_IN, fonts: library(3) },
        handlers: {
          preview: (args, backend) =>
            args.fontId === backend.state.fonts[1].id
              ? fail("rate_limited", "ดูตัวอย่างถี่เกินไป รอสักครู่แล้วลองใหม่")
              : answerAtOnce(args),
        },
      },
      async ({ page }) => {
        await expectSoon(
          () => page.locator(".font-row .preview-box").evaluateAll((boxes) => boxes.map((box) => box.querySelector(".preview-error")?.textContent ?? (box.querySelector(".preview-image") ? "image" : ""))),
          ["image", "ดูตัวอย่างถี่เกินไป รอสักครู่แล้วลองใหม่", "image"],
        );
      },
    ));

  test("an answer that comes after its row left is kept and shown at once when the row is back", () => {
    const first = deferred();
    let firstAsked = false;
    const preview = (args, backend) => {
      if (args.fontId === backend.state.fonts[0].id && !firstAsked) {
        firstAsked = true;
        return first.promise;
      }
      return answerAtOnce(args);
    };
    return withPage({ state: { ...SIGNED_IN, fonts: library(60) }, handlers: { preview } }, async ({ page, backend }) => {
      const top = backend.state.fonts[0];
      await until(() => firstAsked, { what: "the first row's request" });
      const list = page.locator(".font-list");
      await list.evaluate((element) => (element.scrollTop = element.scrollHeight));
      await page.getByText(backend.state.fonts[59].name, { exact: true }).waitFor();
      first.resolve(answerAtOnce({ fontId: top.id, text: null }));
      await settle();
      await list.evaluate((element) => (element.scrollTop = 0));
      await expectSoon(async () => (await shownImages(page))[0], imageFor({ fontId: top.id }));
      assert.equal(backend.callsOf("preview").filter((c) => c.fontId === top.id).length, 1);
    });
  });
});

describe("back online", () => {
  const OFFLINE = "ตอนนี้ออฟไลน์อยู่ ฟอนต์ที่เปิดไว้ยังใช้งานได้";
  const NO_NETWORK = "เชื่อมต่ออินเทอร์เน็ตไม่ได้ ตรวจสอบการเชื่อมต่อแล้วลองใหม่";

  test("previews that failed offline are asked for again once the offline notice goes", () => {
    let online = false;
    const preview = (args) => (online ? ok(imageFor(args)) : fail("offline", NO_NETWORK));
    return withPage({ state: { ...SIGNED_IN, notice: OFFLINE, fonts: library(2) }, handlers: { preview } }, async ({ page, backend }) => {
      await expectSoon(() => page.locator(".preview-error").allInnerTexts(), [NO_NETWORK, NO_NETWORK]);
      // Another offline snapshot asks nothing again.
      await backend.push({ busy_font: null });
      await settle(300);
      assert.equal(backend.callsOf("preview").length, 2);
      online = true;
      await backend.push({ notice: null });
      const [a, b] = backend.state.fonts;
      await expectSoon(() => shownImages(page), [imageFor({ fontId: a.id }), imageFor({ fontId: b.id })]);
      assert.equal(backend.callsOf("preview").length, 4);
    });
  });
});
