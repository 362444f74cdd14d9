import { useCallback, useLayoutEffect, useMemo, useRef, useState } from "preact/hooks";
import type { BusyFont, FontEntry } from "../snapshot";
import { FontRow } from "./font-row";
import { NearViewport, NearViewportContext } from "./near-viewport";
import { rowAt, RowHeights, RowHeightsContext, rowOffsets, startOf } from "./row-heights";

/** Rows are kept rendered this far beyond the visible part; more than the preview margin. */
const OVERSCAN_PX = 480;
const PREVIEW_MARGIN_PX = 200;

interface FontListProps {
  fonts: FontEntry[];
  labelledBy: string;
  busyFont: BusyFont | null;
  disabled: boolean;
  testerText: string;
  /** Times the program came back online; failed previews are asked for again. */
  reconnects: number;
  /** Room under the last row, so the persistent notice does not cover its controls. */
  roomBelow: boolean;
  onFavourite: (font: FontEntry) => void;
  onSwitch: (font: FontEntry) => void;
}

interface Range {
  first: number;
  last: number;
}

function rangeFor(offsets: Float64Array, scrollTop: number, height: number): Range {
  if (offsets.length < 2) return { first: 0, last: 0 };
  return {
    first: rowAt(offsets, scrollTop - OVERSCAN_PX),
    last: rowAt(offsets, scrollTop + height + OVERSCAN_PX) + 1,
  };
}

/**
 * The library rows; only those near the visible part exist in the page, so thousands
 * stay smooth. Rows are measured as they are shown (an opened row, a row with notes
 * is taller); the others count as ROW_HEIGHT until then.
 */
export function FontList({ fonts, labelledBy, busyFont, disabled, testerText, reconnects, roomBelow, onFavourite, onSwitch }: FontListProps) {
  const scroller = useRef<HTMLDivElement>(null);
  const [heights] = useState(() => new RowHeights());
  const [measured, setMeasured] = useState(0);
  const offsets = useMemo(() => rowOffsets(fonts, heights), [fonts, measured]);
  const [range, setRange] = useState<Range>(() => rangeFor(offsets, 0, window.innerHeight));
  const [watcher, setWatcher] = useState<NearViewport | null>(null);
  const [opened, setOpened] = useState<ReadonlySet<string>>(() => new Set());

  // What the observers read between renders.
  const latest = useRef({ fonts, offsets });
  latest.current = { fonts, offsets };
  /** Growth of rows wholly above the visible part, to scroll by so the view stays still. */
  const shift = useRef(0);

  const measure = () => {
    const element = scroller.current;
    if (!element) return;
    const next = rangeFor(latest.current.offsets, element.scrollTop, element.clientHeight);
    setRange((prev) => (prev.first === next.first && prev.last === next.last ? prev : next));
  };

  // New rows or new heights: keep the view still, then see which rows it shows. A shorter
  // list may pull the scroll position back; measure again rather than count on every
  // engine to report that as a scroll.
  useLayoutEffect(() => {
    const element = scroller.current;
    if (element && shift.current !== 0) element.scrollTop += shift.current;
    shift.current = 0;
    measure();
  }, [offsets]);

  useLayoutEffect(() => {
    const element = scroller.current;
    if (!element) return;
    const near = new NearViewport(element, PREVIEW_MARGIN_PX);
    setWatcher(near);
    heights.onChange((changes) => {
      const { fonts: rows, offsets: starts } = latest.current;
      for (const change of changes) {
        const index = rows.findIndex((font) => font.id === change.id);
        if (index >= 0 && startOf(starts, index) + change.from <= element.scrollTop) shift.current += change.to - change.from;
      }
      setMeasured((count) => count + 1);
    });
    const resize = new ResizeObserver(measure);
    resize.observe(element);
    element.addEventListener("scroll", measure, { passive: true });
    measure();
    return () => {
      element.removeEventListener("scroll", measure);
      resize.disconnect();
      near.disconnect();
      heights.disconnect();
    };
  }, []);

  const onToggleStyles = useCallback((id: string) => {
    setOpened((prev) => {
      const next = new Set(prev);
      if (!next.delete(id)) next.add(id);
      return next;
    });
  }, []);

  const last = Math.min(range.last, fonts.length);
  const rows = [];
  for (let index = range.first; index < last; index++) {
    const font = fonts[index];
    if (!font) continue;
    rows.push(
      <FontRow
        key={font.id}
        font={font}
        top={startOf(offsets, index)}
        position={index + 1}
        setSize={fonts.length}
        busyFont={busyFont}
        listDisabled={disabled}
        testerText={testerText}
        reconnects={reconnects}
        stylesOpen={opened.has(font.id)}
        onToggleStyles={onToggleStyles}
        onFavourite={onFavourite}
        onSwitch={onSwitch}
      />,
    );
  }

  return (
    <div ref={scroller} class={disabled ? "font-list font-list-disabled" : "font-list"}>
      <NearViewportContext.Provider value={watcher}>
        <RowHeightsContext.Provider value={heights}>
          <ul class="font-rows" aria-labelledby={labelledBy} aria-busy={disabled} style={{ height: `${startOf(offsets, fonts.length)}px` }}>
            {rows}
          </ul>
        </RowHeightsContext.Provider>
        {roomBelow && <div class="font-list-room" aria-hidden="true" />}
      </NearViewportContext.Provider>
    </div>
  );
}
