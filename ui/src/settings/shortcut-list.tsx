/** The keys that work anywhere in the program, as the settings list them. */
export const SHORTCUTS: ReadonlyArray<{ keys: string; action: string }> = [
  { keys: "Ctrl+F หรือ /", action: "ไปที่ช่องค้นหาฟอนต์" },
  { keys: "Esc", action: "ล้างช่องค้นหาหรือข้อความทดสอบ" },
  { keys: "Tab / Shift+Tab", action: "ไปยังปุ่มหรือช่องถัดไป / ก่อนหน้า" },
  { keys: "Ctrl+Q หรือ Ctrl+W", action: "ปิดแอป" },
];

export function ShortcutList() {
  return (
    <dl class="shortcut-list">
      {SHORTCUTS.map(({ keys, action }) => (
        <div key={keys} class="settings-row">
          <dt class="settings-value shortcut-keys">{keys}</dt>
          <dd class="settings-key">{action}</dd>
        </div>
      ))}
    </dl>
  );
}
