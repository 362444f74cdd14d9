import { createContext } from "preact";
import { useContext, useEffect } from "preact/hooks";
import type { RefObject } from "preact";

/** A row's height until it is measured: head, preview box and padding. */
export const ROW_HEIGHT = 160;

export interface HeightChange {
  id: string;
  from: number;
  to: number;
}

/**
 * The measured height of every row that has been shown, kept after the row
 * leaves the page so the list's length stays put. One ResizeObserver for all.
 */
export class RowHeights {
  private readonly heights = new Map<string, number>();
  private readonly ids = new Map<Element, string>();
  private readonly observer: ResizeObserver;
  private listener: (changes: HeightChange[]) => void = () => {};

  constructor() {
    this.observer = new ResizeObserver((entries) => {
      const changes: HeightChange[] = [];
      for (const entry of entries) {
        const id = this.ids.get(entry.target);
        if (id === undefined) continue;
        const to = (entry.target as HTMLElement).offsetHeight;
        const from = this.heightOf(id);
        if (to === 0 || to === from) continue;
        this.heights.set(id, to);
        changes.push({ id, from, to });
      }
      if (changes.length > 0) this.listener(changes);
    });
  }

  heightOf(id: string): number {
    return this.heights.get(id) ?? ROW_HEIGHT;
  }

  onChange(listener: (changes: HeightChange[]) => void) {
    this.listener = listener;
  }

  observe(element: Element, id: string): () => void {
    this.ids.set(element, id);
    this.observer.observe(element);
    return () => {
      this.observer.unobserve(element);
      this.ids.delete(element);
    };
  }

  disconnect() {
    this.observer.disconnect();
    this.ids.clear();
  }
}

/** Where each row starts, and after the last where the list ends (one more entry than rows). */
export function rowOffsets(rows: readonly { id: string }[], heights: RowHeights): Float64Array {
  const offsets = new Float64Array(rows.length + 1);
  rows.forEach((row, index) => (offsets[index + 1] = startOf(offsets, index) + heights.heightOf(row.id)));
  return offsets;
}

/** Where row `index` starts; with index = the row count, where the list ends. */
export function startOf(offsets: Float64Array, index: number): number {
  return offsets[index] ?? 0;
}

/** The index of the row at y (the first or last row when y lies beyond the list). */
export function rowAt(offsets: Float64Array, y: number): number {
  let low = 0;
  let high = offsets.length - 2;
  if (high < 0) return 0;
  while (low < high) {
    const middle = (low + high + 1) >> 1;
    if (startOf(offsets, middle) <= y) low = middle;
    else high = middle - 1;
  }
  return low;
}

export const RowHeightsContext = createContext<RowHeights | null>(null);

/** Measures the row element whenever its size changes. */
export function useRowHeight(ref: RefObject<Element>, id: string) {
  const heights = useContext(RowHeightsContext);
  useEffect(() => {
    const element = ref.current;
    if (!heights || !element) return;
    return heights.observe(element, id);
  }, [heights, ref, id]);
}
