import { useState } from "preact/hooks";
import { EyeIcon, EyeOffIcon } from "../common/icons";

interface PasswordFieldProps {
  id: string;
  value: string;
  onInput: (value: string) => void;
}

/** The password input with an eye button that shows or hides what was typed. */
export function PasswordField({ id, value, onInput }: PasswordFieldProps) {
  const [shown, setShown] = useState(false);
  return (
    <div class="input-with-button">
      <input
        id={id}
        class="text-input"
        type={shown ? "text" : "password"}
        required
        autoComplete="current-password"
        placeholder="กรอกรหัสผ่าน"
        value={value}
        onInput={(event) => onInput(event.currentTarget.value)}
      />
      <button
        type="button"
        class="icon-button input-end-button"
        aria-label={shown ? "ซ่อนรหัสผ่าน" : "แสดงรหัสผ่าน"}
        aria-pressed={shown}
        onClick={() => setShown(!shown)}
      >
        {shown ? <EyeOffIcon size={18} /> : <EyeIcon size={18} />}
      </button>
    </div>
  );
}
