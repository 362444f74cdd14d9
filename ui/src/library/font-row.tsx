import { useRef } from "preact/hooks";
import { HeartIcon } from "../common/icons";
import type { BusyFont, FontEntry } from "../snapshot";
import { useNearViewport } from "./near-viewport";
import { PreviewBox } from "./preview-box";

export interface FontRowProps {
  font: FontEntry;
  top: number;
  position: number;
  setSize: number;
  busyFont: BusyFont | null;
  listDisabled: boolean;
  testerText: string;
  reconnects: number;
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

export function FontRow(props: FontRowProps) {
  const { font, top, position, setSize, busyFont, listDisabled, testerText, reconnects, onFavourite, onSwitch } = props;
  const row = useRef<HTMLLIElement>(null);
  const near = useNearViewport(row);
  const fetching = busyFont !== null && busyFont.font_id === font.id ? busyFont : null;
  const favourite = font.is_favourite;

  return (
    <li ref={row} class="font-row" style={{ top: `${top}px` }} aria-posinset={position} aria-setsize={setSize}>
      <div class="row-head">
        <p class="row-title">
          <span class="font-name">{font.name}</span>
          <span class="byline">{byline(font)}</span>
        </p>
        <div class="row-controls">
          {fetching && <span class="row-status">{"กำลังดึง " + fetching.done + "/" + fetching.total + "…"}</span>}
          {!fetching && font.file_count === 0 && <span class="row-status">ยังไม่มีไฟล์</span>}
          <button
            type="button"
            class={favourite ? "icon-button heart heart-on" : "icon-button heart"}
            aria-pressed={favourite}
            aria-label={(favourite ? "เอาออกจากถูกใจ " : "ถูกใจ ") + font.name}
            title={favourite ? "เอาออกจากถูกใจ" : "ถูกใจ"}
            onClick={() => onFavourite(font)}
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
            onClick={() => onSwitch(font)}
          >
            <span class="switch-thumb" />
          </button>
        </div>
      </div>
      <PreviewBox fontId={font.id} fileCount={font.file_count} testerText={testerText} near={near} reconnects={reconnects} />
    </li>
  );
}
