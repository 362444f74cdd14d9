import { GearIcon } from "../common/icons";
import { Wordmark } from "./wordmark";

interface HeaderBarProps {
  email: string | null;
  showAccount: boolean;
  settingsOpen: boolean;
  onCloseSettings: () => void;
  onToggleSettings: () => void;
}

export function HeaderBar({ email, showAccount, settingsOpen, onCloseSettings, onToggleSettings }: HeaderBarProps) {
  return (
    <header class="header-bar">
      {email ? (
        <button type="button" class="brand-button" aria-label="กลับไปที่คลังฟอนต์" title="คลังฟอนต์" onClick={onCloseSettings}>
          <Wordmark labelled={false} />
        </button>
      ) : (
        <span class="brand">
          <Wordmark labelled />
        </span>
      )}
      {email && showAccount && (
        <button
          type="button"
          class="account-button"
          aria-pressed={settingsOpen}
          title={settingsOpen ? "กลับไปที่ฟอนต์" : "ตั้งค่า"}
          onClick={onToggleSettings}
        >
          <span class="account-email" title={email}>
            {email}
          </span>
          <GearIcon size={18} />
        </button>
      )}
    </header>
  );
}
