interface UpdateBarProps {
  version: string;
  onDownload: () => void;
  onDismiss: () => void;
}

export function UpdateBar({ version, onDownload, onDismiss }: UpdateBarProps) {
  return (
    <div class="update-bar">
      <p class="update-bar-text">{"มีเวอร์ชันใหม่ " + version + " · ติดตั้งทับได้เลย ไม่ต้องลบของเก่า"}</p>
      <button type="button" class="button button-on-orange" onClick={onDownload}>
        เปิดหน้าดาวน์โหลด
      </button>
      <button type="button" class="text-button" aria-label="ปิดการแจ้งเตือนเวอร์ชันใหม่" onClick={onDismiss}>
        ไว้ก่อน
      </button>
    </div>
  );
}
