// The state the back end pushes; key names are those of the page contract.

export type Screen = "loading" | "login" | "library" | "outdated";

export interface FontEntry {
  id: string;
  name: string;
  name_th: string | null;
  designer_name: string | null;
  file_count: number;
  is_favourite: boolean;
  active: boolean;
  recent: boolean;
  last_used: number | null;
  free: boolean;
  /** What the desktop's font system offers from the font's files; only on rows that are on. */
  ready: ReadyFont | null;
}

export interface ReadyFont {
  /** Styles the font system reads from the font's files. */
  styles: number;
  /** Files read as another family, or not readable at all (Thai text from the program). */
  problems: string[];
  /** A same-named font already on the computer (Thai text from the program). */
  clash: string | null;
}

export interface BusyFont {
  font_id: string;
  done: number;
  total: number;
}

export interface StateSnapshot {
  screen: Screen;
  version: string;
  email: string | null;
  notice: string | null;
  update_version: string | null;
  update_dismissed: boolean;
  fonts: FontEntry[];
  library_loading: boolean;
  busy_font: BusyFont | null;
  close_prompt: boolean;
}

/** The notice the back end shows while the service cannot be reached. */
export const OFFLINE_NOTICE = "ตอนนี้ออฟไลน์อยู่ ฟอนต์ที่เปิดไว้ยังใช้งานได้";
