import { useEffect, useState } from "preact/hooks";
import { AccountScreen } from "../account/account-screen";
import { UpdateRequired } from "../account/update-required";
import { LibraryView } from "../library/library-view";
import { SettingsView } from "../settings/settings-view";
import type { StateSnapshot } from "../snapshot";
import { CenteredMessage } from "./centered-message";
import { CloseDialog } from "./close-dialog";
import { HeaderBar } from "./header-bar";
import { useSnapshot } from "./use-snapshot";

export function App() {
  const { snapshot, failed } = useSnapshot();
  const [settingsOpen, setSettingsOpen] = useState(false);
  const inLibrary = !failed && snapshot?.screen === "library";

  // Settings live inside the library screen only; leaving it closes them.
  useEffect(() => {
    if (!inLibrary) setSettingsOpen(false);
  }, [inLibrary]);

  const showSettings = inLibrary && settingsOpen;
  const closePrompt = !failed && snapshot?.close_prompt === true;

  return (
    <>
      <div class="app" inert={closePrompt}>
        <HeaderBar
          email={failed ? null : (snapshot?.email ?? null)}
          showAccount={inLibrary}
          settingsOpen={showSettings}
          onCloseSettings={() => setSettingsOpen(false)}
          onToggleSettings={() => setSettingsOpen((open) => !open)}
        />
        <main class="body">{body(snapshot, failed, showSettings, () => setSettingsOpen(false))}</main>
      </div>
      {closePrompt && snapshot && <CloseDialog activeCount={snapshot.fonts.filter((font) => font.active).length} />}
    </>
  );
}

function body(snapshot: StateSnapshot | null, failed: boolean, showSettings: boolean, closeSettings: () => void) {
  if (failed) return <CenteredMessage title="เชื่อมต่อกับตัวแอปไม่ได้" detail="หน้านี้ถูกเปิดนอกแอป glyphix" />;
  if (!snapshot || snapshot.screen === "loading") return <CenteredMessage title="กำลังเชื่อมต่อ…" />;
  if (snapshot.screen === "library") {
    // The library stays mounted under the settings so its search, filter and tester survive.
    return (
      <>
        <LibraryView snapshot={snapshot} hidden={showSettings} />
        {showSettings && <SettingsView snapshot={snapshot} onClose={closeSettings} />}
      </>
    );
  }
  if (snapshot.screen === "outdated") return <UpdateRequired />;
  return <AccountScreen notice={snapshot.notice} />;
}
