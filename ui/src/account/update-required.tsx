import { useState } from "preact/hooks";
import { FormError } from "../common/form-error";
import { openExternal } from "../common/open-external";

/** The outdated program's only screen: there is no way past it but an update. */
export function UpdateRequired() {
  const [error, setError] = useState<string | null>(null);
  return (
    <section class="account-column update-column" aria-labelledby="update-title">
      <h1 id="update-title" class="screen-title">
        ต้องอัปเดตแอปก่อนใช้งานต่อ
      </h1>
      <p class="screen-subtitle">ดาวน์โหลดเวอร์ชันใหม่แล้วติดตั้งทับได้เลย</p>
      <FormError message={error} />
      <button type="button" class="button button-primary button-wide" onClick={() => openExternal("download", setError)}>
        เปิดหน้าดาวน์โหลด
      </button>
    </section>
  );
}
