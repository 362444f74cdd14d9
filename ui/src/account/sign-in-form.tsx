import { useState } from "preact/hooks";
import { call, toAppError } from "../bridge";
import { FormError } from "../common/form-error";
import { useFocusOnMount } from "../common/use-focus-on-mount";
import { openExternal } from "../common/open-external";
import { EMAIL_MALFORMED, EMAIL_MISSING, firstProblem, PASSWORD_MISSING, problemOf } from "./form-checks";
import { PasswordField } from "./password-field";
import { webDomain } from "../web-domain";

interface SignInFormProps {
  email: string;
  onEmailChange: (email: string) => void;
  notice: string | null;
  error: string | null;
  onErrorChange: (error: string | null) => void;
  onCodeRequired: () => void;
}

export function SignInForm({ email, onEmailChange, notice, error, onErrorChange, onCodeRequired }: SignInFormProps) {
  const [password, setPassword] = useState("");
  const [busy, setBusy] = useState(false);
  const emailInput = useFocusOnMount<HTMLInputElement>();

  async function submit(event: Event) {
    event.preventDefault();
    const passwordInput = document.getElementById("sign-in-password") as HTMLInputElement | null;
    const problem = firstProblem([
      [emailInput.current, problemOf(emailInput.current, EMAIL_MISSING, EMAIL_MALFORMED)],
      [passwordInput, problemOf(passwordInput, PASSWORD_MISSING, PASSWORD_MISSING)],
    ]);
    onErrorChange(problem);
    if (problem) return;
    setBusy(true);
    try {
      const result = await call<{ mfa_required?: boolean } | null>("login", { email, password });
      if (result?.mfa_required) {
        setPassword("");
        setBusy(false);
        onCodeRequired();
      }
      // Otherwise the back end pushes the next screen; the button stays busy until then.
    } catch (thrown) {
      onErrorChange(toAppError(thrown).message);
      setBusy(false);
    }
  }

  return (
    <section class="account-column" aria-labelledby="sign-in-title">
      <h1 id="sign-in-title" class="screen-title">
        เข้าสู่ระบบ
      </h1>
      <p class="screen-subtitle">{"ใช้บัญชีเดียวกับเว็บ " + webDomain()}</p>
      {notice && !error && <p class="notice-box">{notice}</p>}
      <form class="account-form" noValidate onSubmit={submit}>
        <label class="field-label" for="sign-in-email">
          อีเมล
        </label>
        <input
          ref={emailInput}
          id="sign-in-email"
          class="text-input"
          type="email"
          required
          autoComplete="email"
          placeholder="name@example.com"
          value={email}
          onInput={(event) => onEmailChange(event.currentTarget.value)}
        />
        <div class="field-label-row">
          <label class="field-label" for="sign-in-password">
            รหัสผ่าน
          </label>
          <button type="button" class="link-button" onClick={() => openExternal("forgot_password", onErrorChange)}>
            ลืมรหัสผ่าน
          </button>
        </div>
        <PasswordField id="sign-in-password" value={password} onInput={setPassword} />
        <FormError message={error} />
        <button type="submit" class="button button-primary button-wide" disabled={busy}>
          {busy ? "กำลังเข้าสู่ระบบ…" : "เข้าสู่ระบบ"}
        </button>
      </form>
      <p class="account-footer">
        <span>ยังไม่มีบัญชี ?</span>{" "}
        <button type="button" class="link-button" onClick={() => openExternal("signup", onErrorChange)}>
          สร้างบัญชี
        </button>
      </p>
    </section>
  );
}
