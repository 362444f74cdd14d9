import { useState } from "preact/hooks";
import { call, toAppError } from "../bridge";
import { openExternal } from "../common/open-external";
import type { StateSnapshot } from "../snapshot";
import { SettingsSection } from "./settings-section";
import { ShortcutList } from "./shortcut-list";

interface SettingsViewProps {
  snapshot: StateSnapshot;
  onClose: () => void;
}

export function SettingsView({ snapshot, onClose }: SettingsViewProps) {
  const [error, setError] = useState<string | null>(null);
  const [signingOut, setSigningOut] = useState(false);

  async function signOut() {
    setError(null);
    setSigningOut(true);
    try {
      await call("logout");
      // The back end pushes the sign-in screen, which closes this view.
    } catch (thrown) {
      setError(toAppError(thrown).message);
      setSigningOut(false);
    }
  }

  return (
    <section class="settings-view" aria-labelledby="settings-title">
      <div class="view-header settings-header">
        <h1 id="settings-title" class="view-title">
          ตั้งค่า
        </h1>
        <button type="button" class="link-button" onClick={onClose}>
          กลับไปที่คลังฟอนต์
        </button>
      </div>
      <div class="settings-message" aria-live="polite">
        {error && <p class="notice-box">{error}</p>}
      </div>

      <SettingsSection id="settings-account" title="บัญชี">
        <div class="settings-row">
          <span class="settings-key">เข้าสู่ระบบด้วย</span>
          <span class="settings-value">{snapshot.email ?? "—"}</span>
        </div>
        <div class="settings-buttons">
          <button type="button" class="button button-secondary" onClick={() => openExternal("account", setError)}>
            จัดการบัญชีบนเว็บ
          </button>
          <button type="button" class="button button-secondary" disabled={signingOut} onClick={signOut}>
            {signingOut ? "กำลังออกจากระบบ…" : "ออกจากระบบ"}
          </button>
        </div>
      </SettingsSection>

      <SettingsSection id="settings-fonts" title="ฟอนต์ที่เปิดใช้">
        <p>เปิดใช้แล้วโปรแกรมส่วนใหญ่เห็นฟอนต์ทันที</p>
        <p>ถ้า Illustrator, Photoshop หรือ InDesign ยังไม่เห็น ให้ปิดแล้วเปิดโปรแกรมนั้นใหม่อีกครั้ง</p>
        <p>ปิดแอปเมื่อไหร่ ฟอนต์ที่เปิดใช้อยู่จะถูกปิดตามทั้งหมด</p>
      </SettingsSection>

      <SettingsSection id="settings-keys" title="คีย์ลัด">
        <ShortcutList />
      </SettingsSection>

      <SettingsSection id="settings-about" title="เกี่ยวกับแอป">
        <div class="settings-row">
          <span class="settings-key">เวอร์ชัน</span>
          <span class="settings-value">{snapshot.version}</span>
        </div>
        {snapshot.update_version && (
          <div class="update-box">
            <p>{"มีเวอร์ชันใหม่ " + snapshot.update_version + " · ติดตั้งทับได้เลย ไม่ต้องลบของเก่า"}</p>
            <button type="button" class="button button-primary" onClick={() => openExternal("download", setError)}>
              เปิดหน้าดาวน์โหลด
            </button>
          </div>
        )}
        <div class="settings-links">
          <button type="button" class="link-button" onClick={() => openExternal("agreement", setError)}>
            ข้อตกลงการใช้งาน
          </button>
          <button type="button" class="link-button" onClick={() => openExternal("privacy", setError)}>
            นโยบายความเป็นส่วนตัว
          </button>
        </div>
      </SettingsSection>
    </section>
  );
}
