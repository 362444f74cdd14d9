import { useRef } from "preact/hooks";
import { ChevronDownIcon, HeartIcon } from "../common/icons";
import type { BusyFont, FontEntry } from "../snapshot";
import { MissingCharacters } from "./missing-characters";
import { useNearViewport } from "./near-viewport";
import { PreviewBox } from "./preview-box";
import { ReadyWarnings } from "./ready-warnings";
import { useRowHeight } from "./row-heights";
import { StylePanel } from "./style-panel";
import { useFontDetails } from "./use-font-details";

export interface FontRowProps {
  font: FontEntry;
  top: number;
  position: number;
  setSize: number;
  busyFont: BusyFont | null;
  listDisabled: boolean;
  testerText: string;
  reconnects: number;
  stylesOpen: boolean;
  onToggleStyles: (fontId: string) => void;
  onFavourite: (font: FontEntry) => void;
  onSwitch: (font: FontEntry) => void;
}

function byline(font: FontEntry): string {
  const items = [
    font.designer_name,
    font.file_count + " ฟอนต์",
    font.free ? "ฟรี" : null,
    font.active ? "เปิดใช้งานแล้ว" : null,
  ];
  return items.filter((item) => item).join(" · ");
}

function statusText(font: FontEntry, fetching: BusyFont | null): string | null {
  if (fetching) return "กำลังดึง " + fetching.done + "/" + fetching.total + "…";
  if (font.file_count === 0) return "ยังไม่มีไฟล์";
  if (font.ready) return "พร้อมใช้ " + font.ready.styles + " สไตล์";
  return null;
}

export function FontRow(props: FontRowProps) {
  const { font, top, position, setSize, busyFont, listDisabled, testerText, reconnects, stylesOpen } = props;
  const row = useRef<HTMLLIElement>(null);
  const near = useNearViewport(row);
  useRowHeight(row, font.id);
  const details = useFontDetails(font, testerText, near, reconnects);
  const fetching = busyFont !== null && busyFont.font_id === font.id ? busyFont : null;
  const status = statusText(font, fetching);
  const favourite = font.is_favourite;
  const panelId = "styles-" + font.id;
  const missing = details.shown && "value" in details.shown ? details.shown.value.missing : null;

  return (
    <li ref={row} class="font-row" style={{ top: `${top}px` }} aria-posinset={position} aria-setsize={setSize}>
      <div class="row-head">
        <p class="row-title">
          <span class="font-name">{font.name}</span>
          <span class="byline">{byline(font)}</span>
        </p>
        <div class="row-controls">
          {status && <span class="row-status">{status}</span>}
          {font.file_count > 0 && (
            <button
              type="button"
              class="link-button style-toggle"
              aria-expanded={stylesOpen}
              aria-controls={stylesOpen ? panelId : undefined}
              aria-label={(stylesOpen ? "ซ่อนสไตล์ " : "ดูทุกสไตล์ ") + font.name}
              onClick={() => props.onToggleStyles(font.id)}
              onKeyDown={(event) => {
                if (event.key !== "Escape" || !stylesOpen) return;
                event.stopPropagation();
                props.onToggleStyles(font.id);
              }}
            >
              {stylesOpen ? "ซ่อนสไตล์" : "ดูทุกสไตล์"}
              <ChevronDownIcon size={16} class="style-toggle-icon" />
            </button>
          )}
          <button
            type="button"
            class={favourite ? "icon-button heart heart-on" : "icon-button heart"}
            aria-pressed={favourite}
            aria-label={(favourite ? "เอาออกจากถูกใจ " : "ถูกใจ ") + font.name}
            title={favourite ? "เอาออกจากถูกใจ" : "ถูกใจ"}
            onClick={() => props.onFavourite(font)}
          >
            <HeartIcon size={20} />
          </button>
          <button
            type="button"
            class="switch"
            role="switch"
            aria-checked={font.active}
            aria-label={"เปิดใช้ฟอนต์ " + font.name}
            disabled={listDisabled || font.file_count === 0}
            onClick={() => props.onSwitch(font)}
          >
            <span class="switch-thumb" />
          </button>
        </div>
      </div>
      <PreviewBox fontId={font.id} fileCount={font.file_count} testerText={testerText} near={near} reconnects={reconnects} />
      <MissingCharacters missing={missing} />
      <ReadyWarnings ready={font.ready} />
      {stylesOpen && (
        <StylePanel
          id={panelId}
          fontId={font.id}
          fileCount={font.file_count}
          details={details}
          testerText={testerText}
          near={near}
          reconnects={reconnects}
        />
      )}
    </li>
  );
}
