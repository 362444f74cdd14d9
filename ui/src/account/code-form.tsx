import { useState } from "preact/hooks";
import { call, toAppError } from "../bridge";
import { FormError } from "../common/form-error";
import { useFocusOnMount } from "../common/use-focus-on-mount";
import { digitsOnly } from "./digits-only";
import { CODE_INCOMPLETE, firstProblem, problemOf } from "./form-checks";

interface CodeFormProps {
  email: string;
  onSessionExpired: (message: string) => void;
  onBack: () => void;
}

const CODE_LENGTH = 6;

export function CodeForm({ email, onSessionExpired, onBack }: CodeFormProps) {
  const [code, setCode] = useState("");
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const codeInput = useFocusOnMount<HTMLInputElement>();

  function accept(input: HTMLInputElement, raw: string) {
    const digits = digitsOnly(raw).slice(0, CODE_LENGTH);
    // Write back at once: when only a letter was typed the state does not change and
    // no render would remove it.
    input.value = digits;
    setCode(digits);
  }

  function paste(event: ClipboardEvent) {
    // Authenticator apps copy codes as "123 456"; keep the digits instead of the
    // first six characters.
    const input = event.currentTarget as HTMLInputElement;
    const pasted = event.clipboardData?.getData("text") ?? "";
    event.preventDefault();
    const start = input.selectionStart ?? input.value.length;
    const end = input.selectionEnd ?? input.value.length;
    accept(input, input.value.slice(0, start) + pasted + input.value.slice(end));
  }

  async function submit(event: Event) {
    event.preventDefault();
    const problem = firstProblem([[codeInput.current, problemOf(codeInput.current, CODE_INCOMPLETE, CODE_INCOMPLETE)]]);
    setError(problem);
    if (problem) return;
    setBusy(true);
    try {
      await call("verify_mfa", { code });
      // The back end pushes the library screen; stay busy until then.
    } catch (thrown) {
      const failure = toAppError(thrown);
      if (failure.code === "session_expired") {
        onSessionExpired(failure.message);
        return;
      }
      setError(failure.message);
      setCode("");
      setBusy(false);
      codeInput.current?.focus();
    }
  }

  function back() {
    call("cancel_mfa").catch(() => undefined);
    onBack();
  }

  return (
    <section class="account-column" aria-labelledby="code-title">
      <h1 id="code-title" class="screen-title">
        ยืนยันตัวตน
      </h1>
      <p class="screen-subtitle">{"กรอกรหัส 6 หลักจากแอปยืนยันตัวตนในมือถือ ของบัญชี " + email}</p>
      <form class="account-form" noValidate onSubmit={submit}>
        <label class="field-label" for="code-input">
          รหัสยืนยัน
        </label>
        <input
          ref={codeInput}
          id="code-input"
          class="text-input code-input"
          type="text"
          inputMode="numeric"
          pattern="[0-9]{6}"
          maxLength={CODE_LENGTH}
          autoComplete="one-time-code"
          required
          placeholder="123456"
          value={code}
          onInput={(event) => accept(event.currentTarget, event.currentTarget.value)}
          onPaste={paste}
        />
        <FormError message={error} />
        <button type="submit" class="button button-primary button-wide" disabled={busy}>
          {busy ? "กำลังตรวจรหัส…" : "ยืนยัน"}
        </button>
      </form>
      <p class="account-footer">
        <button type="button" class="link-button" disabled={busy} onClick={back}>
          กลับไปหน้าเข้าสู่ระบบ
        </button>
      </p>
    </section>
  );
}
