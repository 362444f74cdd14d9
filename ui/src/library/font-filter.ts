// Which rows the library shows, in which order, and the counts beside each filter.
import type { FontEntry } from "../snapshot";

export type FilterKey = "all" | "active" | "recent" | "favourite";

export const FILTERS: ReadonlyArray<{ key: FilterKey; label: string }> = [
  { key: "all", label: "ทั้งหมด" },
  { key: "active", label: "เปิดใช้งานอยู่" },
  { key: "recent", label: "ใช้งานล่าสุด" },
  { key: "favourite", label: "ถูกใจ" },
];

/** A chosen filter with the ids that matched it when it was chosen. */
export interface FilterChoice {
  key: FilterKey;
  pinned: readonly string[];
}

export const ALL: FilterChoice = { key: "all", pinned: [] };

export function inFilter(font: FontEntry, key: FilterKey): boolean {
  switch (key) {
    case "all":
      return true;
    case "active":
      return font.active;
    case "recent":
      return font.recent;
    case "favourite":
      return font.is_favourite;
  }
}

function lastUsed(font: FontEntry): number {
  return font.last_used ?? 0;
}

/**
 * Choosing a filter pins what matches it now, so a row switched off under
 * "active" or un-hearted under "favourite" stays in view until the filter changes.
 */
export function chooseFilter(fonts: readonly FontEntry[], key: FilterKey): FilterChoice {
  if (key === "all") return ALL;
  const matching = fonts.filter((font) => inFilter(font, key));
  if (key === "recent") matching.sort((a, b) => lastUsed(b) - lastUsed(a));
  return { key, pinned: matching.map((font) => font.id) };
}

export function normalizeSearch(search: string): string {
  return search.trim().toLowerCase();
}

function matchesSearch(font: FontEntry, needle: string): boolean {
  if (!needle) return true;
  return [font.name, font.name_th, font.designer_name].some((text) => text?.toLowerCase().includes(needle));
}

/** The rows to list for a search text and a filter choice, in display order. */
export function shownFonts(fonts: readonly FontEntry[], choice: FilterChoice, search: string): FontEntry[] {
  const needle = normalizeSearch(search);
  const pinned = new Set(choice.pinned);
  const shown = fonts.filter(
    (font) => matchesSearch(font, needle) && (inFilter(font, choice.key) || pinned.has(font.id)),
  );
  if (choice.key !== "recent") return shown;
  // Rows that became recent after the choice was made are not pinned: position −1 puts them first.
  const position = new Map(choice.pinned.map((id, index) => [id, index]));
  return shown.sort((a, b) => {
    const byPin = (position.get(a.id) ?? -1) - (position.get(b.id) ?? -1);
    return byPin !== 0 ? byPin : lastUsed(b) - lastUsed(a);
  });
}

/** "all" counts every row; the others count what matches now, whatever the search. */
export function filterCounts(fonts: readonly FontEntry[]): Record<FilterKey, number> {
  const counts: Record<FilterKey, number> = { all: fonts.length, active: 0, recent: 0, favourite: 0 };
  for (const font of fonts) {
    if (font.active) counts.active++;
    if (font.recent) counts.recent++;
    if (font.is_favourite) counts.favourite++;
  }
  return counts;
}
