// Sign-in, the one-time code, the update-required screen and the settings view.
import assert from "node:assert/strict";
import { describe, test } from "node:test";
import { deferred, fail, ok, refused } from "./support/fake-backend.mjs";
import { expectSoon, settle } from "./support/eventually.mjs";
import { SIGNED_IN } from "./support/fixtures.mjs";
import { pageTests } from "./support/page-test.mjs";

const withPage = pageTests();

const UNKNOWN = "เกิดข้อผิดพลาดที่ไม่คาดคิด กรุณาลองใหม่อีกครั้ง";
const INVALID_CREDENTIALS = fail("invalid_credentials", "อีเมลหรือรหัสผ่านไม่ถูกต้อง");
const SESSION_EXPIRED = fail("session_expired", "เซสชันหมดอายุ กรุณาเข้าสู่ระบบอีกครั้ง");
const INVALID_CODE = fail("invalid_mfa_code", "รหัสไม่ถูกต้องหรือหมดเวลาแล้ว ลองรหัสล่าสุดในแอปยืนยันตัวตนอีกครั้ง");
const LOGIN = { screen: "login" };

function signInForm(page) {
  return {
    email: page.getByRole("textbox", { name: "อีเมล" }),
    password: page.getByLabel("รหัสผ่าน", { exact: true }),
    submit: page.locator('button[type="submit"]'),
    error: page.locator(".form-error"),
  };
}

async function signIn(page, email = "member@glyphix.app", password = " secret ") {
  const form = signInForm(page);
  await form.email.fill(email);
  await form.password.fill(password);
  await form.submit.click();
}

async function reachCodeStep(page) {
  await signIn(page, "mfa@glyphix.app");
  await page.getByRole("heading", { name: "ยืนยันตัวตน" }).waitFor();
  return page.getByRole("textbox", { name: "รหัสยืนยัน" });
}

const MFA = { login: () => ok({ mfa_required: true }) };

describe("sign-in", () => {
  test("subtitle names the web site's domain; the e-mail field has the focus", () =>
    withPage({ state: LOGIN, webUrl: "https://fonts.glyphix.app/th" }, async ({ page }) => {
      await page.getByText("ใช้บัญชีเดียวกับเว็บ fonts.glyphix.app", { exact: true }).waitFor();
      await expectSoon(() => page.evaluate(() => document.activeElement?.id), "sign-in-email");
      const email = signInForm(page).email;
      assert.deepEqual(
        await email.evaluate((e) => [e.type, e.required, e.autocomplete]),
        ["email", true, "email"],
      );
      assert.deepEqual(
        await signInForm(page).password.evaluate((e) => [e.type, e.required, e.autocomplete, e.placeholder]),
        ["password", true, "current-password", "กรอกรหัสผ่าน"],
      );
    }));

  test("the notice keeps its line breaks until the member's own attempt fails", () =>
    withPage(
      { state: { ...LOGIN, notice: "เซสชันหมดอายุ\nกรุณาเข้าสู่ระบบอีกครั้ง" }, handlers: { login: () => INVALID_CREDENTIALS } },
      async ({ page }) => {
        const notice = page.locator(".notice-box");
        await expectSoon(() => notice.innerText(), "เซสชันหมดอายุ\nกรุณาเข้าสู่ระบบอีกครั้ง");
        await signIn(page);
        await expectSoon(() => signInForm(page).error.innerText(), "อีเมลหรือรหัสผ่านไม่ถูกต้อง");
        assert.equal(await notice.count(), 0);
        // Screen readers hear the error through the live region.
        assert.equal(await page.locator('[aria-live="polite"]').first().textContent(), "อีเมลหรือรหัสผ่านไม่ถูกต้อง");
      },
    ));

  test("login gets the e-mail and password as typed; the button is busy while it runs", async () => {
    const answer = deferred();
    await withPage({ state: LOGIN, handlers: { login: () => answer.promise } }, async ({ page, backend }) => {
      await signIn(page, "member@glyphix.app", "  pass word ");
      const submit = signInForm(page).submit;
      await expectSoon(() => Promise.all([submit.textContent(), submit.isDisabled()]), ["กำลังเข้าสู่ระบบ…", true]);
      assert.deepEqual(backend.callsOf("login"), [{ email: "member@glyphix.app", password: "  pass word " }]);
      answer.resolve(ok({ mfa_required: false }));
      await settle();
      // Success without a code: the back end's next snapshot moves on.
      assert.equal(await submit.isDisabled(), true);
      await backend.push({ ...SIGNED_IN });
      await page.getByRole("heading", { name: "คลังฟอนต์" }).waitFor();
    });
  });

  const failures = [
    { name: "an error answer shows its message", answer: INVALID_CREDENTIALS, shown: "อีเมลหรือรหัสผ่านไม่ถูกต้อง" },
    { name: "a refusal by the shell shows the unexpected-error message", answer: refused("missing email"), shown: UNKNOWN },
    { name: "a malformed answer shows the unexpected-error message", answer: { error: "no" }, shown: UNKNOWN },
    { name: "multi-line messages keep their line breaks", answer: fail("server_error", "เกิดข้อผิดพลาด:\n503"), shown: "เกิดข้อผิดพลาด:\n503" },
  ];
  for (const { name, answer, shown } of failures) {
    test(`failed sign-in: ${name}; the button comes back and the e-mail stays`, () =>
      withPage({ state: LOGIN, handlers: { login: () => answer } }, async ({ page }) => {
        await signIn(page);
        const form = signInForm(page);
        await expectSoon(() => form.error.innerText(), shown);
        assert.deepEqual(await Promise.all([form.submit.textContent(), form.submit.isDisabled()]), ["เข้าสู่ระบบ", false]);
        assert.equal(await form.email.inputValue(), "member@glyphix.app");
      }));
  }

  test("the eye button shows and hides the password", () =>
    withPage({ state: LOGIN }, async ({ page }) => {
      const password = signInForm(page).password;
      await password.fill("secret");
      await page.getByRole("button", { name: "แสดงรหัสผ่าน" }).click();
      const hide = page.getByRole("button", { name: "ซ่อนรหัสผ่าน" });
      assert.deepEqual([await password.getAttribute("type"), await hide.getAttribute("aria-pressed")], ["text", "true"]);
      await hide.click();
      const show = page.getByRole("button", { name: "แสดงรหัสผ่าน" });
      assert.deepEqual([await password.getAttribute("type"), await show.getAttribute("aria-pressed")], ["password", "false"]);
    }));

  const links = [
    ["ลืมรหัสผ่าน", "forgot_password"],
    ["สร้างบัญชี", "signup"],
  ];
  for (const [label, target] of links) {
    test(`"${label}" opens ${target}; a failure shows in the error line`, () =>
      withPage(
        { state: LOGIN, handlers: { open_external: () => fail("open_failed", "เปิดเบราว์เซอร์ไม่สำเร็จ: no browser") } },
        async ({ page, backend }) => {
          await page.getByRole("button", { name: label }).click();
          await expectSoon(() => signInForm(page).error.innerText(), "เปิดเบราว์เซอร์ไม่สำเร็จ: no browser");
          assert.deepEqual(backend.callsOf("open_external"), [{ target }]);
        },
      ));
  }
});

describe("one-time code", () => {
  test("a code is asked for: the password is emptied and the e-mail is named", () =>
    withPage({ state: LOGIN, handlers: MFA }, async ({ page }) => {
      const code = await reachCodeStep(page);
      await page.getByText("กรอกรหัส 6 หลักจากแอปยืนยันตัวตนในมือถือ ของบัญชี mfa@glyphix.app", { exact: true }).waitFor();
      await expectSoon(() => page.evaluate(() => document.activeElement?.id), "code-input");
      assert.deepEqual(
        await code.evaluate((e) => [e.inputMode, e.pattern, e.maxLength, e.autocomplete, e.required, e.placeholder]),
        ["numeric", "[0-9]{6}", 6, "one-time-code", true, "123456"],
      );
      await page.getByRole("button", { name: "กลับไปหน้าเข้าสู่ระบบ" }).click();
      assert.deepEqual(
        [await signInForm(page).email.inputValue(), await signInForm(page).password.inputValue()],
        ["mfa@glyphix.app", ""],
      );
    }));

  const typed = [
    { input: "12ab34", kept: "1234" },
    { input: "1 2-3x4.5y6", kept: "123456" },
    { input: "abc", kept: "" },
    { input: "๑๒๓", kept: "" },
    { input: "98765432", kept: "987654" },
  ];
  test("the code field keeps only the digits typed, in order, at most six", () =>
    withPage({ state: LOGIN, handlers: MFA }, async ({ page }) => {
      const code = await reachCodeStep(page);
      for (const { input, kept } of typed) {
        await code.fill("");
        await code.pressSequentially(input);
        assert.equal(await code.inputValue(), kept, `typed "${input}"`);
      }
    }));

  test('pasting "123 456" keeps all six digits', () =>
    withPage({ state: LOGIN, handlers: MFA }, async ({ page }) => {
      const code = await reachCodeStep(page);
      await code.evaluate((input) => {
        const data = new DataTransfer();
        data.setData("text", "123 456");
        input.dispatchEvent(new ClipboardEvent("paste", { clipboardData: data, bubbles: true, cancelable: true }));
      });
      assert.equal(await code.inputValue(), "123456");
    }));

  test("session_expired returns to sign-in with that message and the typed e-mail", () =>
    withPage({ state: LOGIN, handlers: { ...MFA, verify_mfa: () => SESSION_EXPIRED } }, async ({ page, backend }) => {
      const code = await reachCodeStep(page);
      await code.fill("123456");
      await page.getByRole("button", { name: "ยืนยัน" }).click();
      await page.getByRole("heading", { name: "เข้าสู่ระบบ" }).waitFor();
      await expectSoon(() => signInForm(page).error.innerText(), "เซสชันหมดอายุ กรุณาเข้าสู่ระบบอีกครั้ง");
      assert.equal(await signInForm(page).email.inputValue(), "mfa@glyphix.app");
      assert.deepEqual(backend.callsOf("verify_mfa"), [{ code: "123456" }]);
    }));

  test("a wrong code keeps the code screen with an empty field, the message and the button back", async () => {
    const answer = deferred();
    await withPage({ state: LOGIN, handlers: { ...MFA, verify_mfa: () => answer.promise } }, async ({ page }) => {
      const code = await reachCodeStep(page);
      await code.fill("000000");
      await page.getByRole("button", { name: "ยืนยัน" }).click();
      const busy = page.getByRole("button", { name: "กำลังตรวจรหัส…" });
      await busy.waitFor();
      assert.equal(await busy.isDisabled(), true);
      assert.equal(await page.getByRole("button", { name: "กลับไปหน้าเข้าสู่ระบบ" }).isDisabled(), true);
      answer.resolve(INVALID_CODE);
      await expectSoon(() => page.locator(".form-error").innerText(), INVALID_CODE.error.message);
      assert.equal(await code.inputValue(), "");
      assert.equal(await page.getByRole("button", { name: "ยืนยัน" }).isEnabled(), true);
    });
  });

  test("back to sign-in cancels the pending sign-in without waiting and shows no error", () =>
    withPage({ state: LOGIN, handlers: { ...MFA, cancel_mfa: () => new Promise(() => {}) } }, async ({ page, backend }) => {
      await reachCodeStep(page);
      await page.getByRole("button", { name: "กลับไปหน้าเข้าสู่ระบบ" }).click();
      await page.getByRole("heading", { name: "เข้าสู่ระบบ" }).waitFor();
      assert.equal(backend.callsOf("cancel_mfa").length, 1);
      assert.equal(await signInForm(page).error.count(), 0);
    }));

  test("a snapshot with another screen leaves the code step", () =>
    withPage({ state: LOGIN, handlers: MFA }, async ({ page, backend }) => {
      await reachCodeStep(page);
      await backend.push({ ...SIGNED_IN });
      await page.getByRole("heading", { name: "คลังฟอนต์" }).waitFor();
      await backend.push({ screen: "login", email: null });
      await page.getByRole("heading", { name: "เข้าสู่ระบบ" }).waitFor();
    }));
});

describe("the forms check themselves, in Thai", () => {
  const cases = [
    { name: "nothing typed", email: "", password: "", shown: "กรุณากรอกอีเมล", focused: "sign-in-email" },
    { name: "not an e-mail", email: "member", password: "x", shown: "กรุณากรอกอีเมลให้ถูกต้อง เช่น name@example.com", focused: "sign-in-email" },
    { name: "no password", email: "member@glyphix.app", password: "", shown: "กรุณากรอกรหัสผ่าน", focused: "sign-in-password" },
  ];
  for (const { name, email, password, shown, focused } of cases) {
    test(`sign-in, ${name}: the page's own error line, no browser bubble, no call`, () =>
      withPage({ state: LOGIN }, async ({ page, backend }) => {
        const form = signInForm(page);
        await form.email.fill(email);
        await form.password.fill(password);
        await form.submit.click();
        await expectSoon(() => form.error.innerText(), shown);
        await expectSoon(() => page.evaluate(() => document.activeElement?.id), focused);
        assert.equal(await page.locator(`#${focused}`).getAttribute("aria-invalid"), "true");
        assert.equal(await page.locator("form").evaluate((f) => f.noValidate), true);
        assert.deepEqual(backend.callsOf("login"), []);
        // Put right, the form goes through and the mark comes off.
        await form.email.fill("member@glyphix.app");
        await form.password.fill("secret");
        await form.submit.click();
        await expectSoon(() => backend.callsOf("login").length, 1);
        assert.equal(await page.locator(`#${focused}`).getAttribute("aria-invalid"), null);
      }));
  }

  test("the code: fewer than six digits are refused on the page with a phrase kept on one line", () =>
    withPage({ state: LOGIN, handlers: { ...MFA, verify_mfa: () => INVALID_CODE } }, async ({ page, backend }) => {
      const code = await reachCodeStep(page);
      await code.fill("123");
      await page.getByRole("button", { name: "ยืนยัน" }).click();
      await expectSoon(() => page.locator(".form-error").innerText(), "กรุณากรอกรหัสยืนยันให้ครบ 6 หลัก");
      assert.deepEqual(backend.callsOf("verify_mfa"), []);
      await code.fill("123456");
      await page.getByRole("button", { name: "ยืนยัน" }).click();
      await expectSoon(() => page.locator(".form-error").innerText(), INVALID_CODE.error.message);
      // "ยืนยันตัวตน" is one phrase: it never breaks across lines.
      const kept = page.locator(".form-error .kept-phrase", { hasText: "ยืนยันตัวตน" });
      assert.equal(await kept.evaluate((span) => getComputedStyle(span).whiteSpace), "nowrap");
    }));
});

describe("update required", () => {
  test("the download button opens the download page; a failure shows above it", () =>
    withPage(
      { state: { screen: "outdated" }, handlers: { open_external: () => fail("open_failed", "เปิดเบราว์เซอร์ไม่สำเร็จ: x") } },
      async ({ page, backend }) => {
        await page.getByText("ดาวน์โหลดเวอร์ชันใหม่แล้วติดตั้งทับได้เลย").waitFor();
        await page.getByRole("button", { name: "เปิดหน้าดาวน์โหลด" }).click();
        await expectSoon(() => page.locator(".form-error").innerText(), "เปิดเบราว์เซอร์ไม่สำเร็จ: x");
        assert.deepEqual(backend.callsOf("open_external"), [{ target: "download" }]);
      },
    ));
});

describe("settings", () => {
  async function openSettings(page) {
    await page.getByRole("button", { name: "member@glyphix.app" }).click();
    await page.getByRole("heading", { name: "ตั้งค่า" }).waitFor();
  }

  test("shows the account and the version; the update box only with an offer, dismissed or not", () =>
    withPage({ state: { ...SIGNED_IN } }, async ({ page, backend }) => {
      await openSettings(page);
      await page.getByText("member@glyphix.app", { exact: true }).last().waitFor();
      await page.getByText("0.2.6", { exact: true }).waitFor();
      const offer = page.getByText("มีเวอร์ชันใหม่ 0.3.0 · ติดตั้งทับได้เลย ไม่ต้องลบของเก่า", { exact: true });
      assert.equal(await offer.count(), 0);
      await backend.push({ update_version: "0.3.0", update_dismissed: true });
      await offer.waitFor();
    }));

  const targets = [
    ["จัดการบัญชีบนเว็บ", "account"],
    ["ข้อตกลงการใช้งาน", "agreement"],
    ["นโยบายความเป็นส่วนตัว", "privacy"],
    ["เปิดหน้าดาวน์โหลด", "download"],
  ];
  test("each link opens its page of the web site", () =>
    withPage({ state: { ...SIGNED_IN, update_version: "0.3.0" } }, async ({ page, backend }) => {
      await openSettings(page);
      for (const [label] of targets) await page.getByRole("button", { name: label }).click();
      assert.deepEqual(
        backend.callsOf("open_external"),
        targets.map(([, target]) => ({ target })),
      );
    }));

  test("sign-out is busy while it runs; its failure shows in the message box and the button returns", async () => {
    const answer = deferred();
    await withPage({ state: { ...SIGNED_IN }, handlers: { logout: () => answer.promise } }, async ({ page }) => {
      await openSettings(page);
      await page.getByRole("button", { name: "ออกจากระบบ" }).click();
      const busy = page.getByRole("button", { name: "กำลังออกจากระบบ…" });
      await busy.waitFor();
      assert.equal(await busy.isDisabled(), true);
      answer.resolve(fail("keyring_error", "ใช้พวงกุญแจของเครื่องไม่ได้: locked"));
      await page.locator(".settings-message .notice-box").getByText("ใช้พวงกุญแจของเครื่องไม่ได้: locked").waitFor();
      assert.equal(await page.getByRole("button", { name: "ออกจากระบบ" }).isEnabled(), true);
    });
  });
});
