import { useLayoutEffect, useRef, useState } from "preact/hooks";
import type { BusyFont, FontEntry } from "../snapshot";
import { FontRow } from "./font-row";
import { NearViewport, NearViewportContext } from "./near-viewport";

/** Every row has the same height, so the rows near the visible part can be computed. */
export const ROW_HEIGHT = 160;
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

function rangeFor(scrollTop: number, height: number): Range {
  return {
    first: Math.max(0, Math.floor((scrollTop - OVERSCAN_PX) / ROW_HEIGHT)),
    last: Math.ceil((scrollTop + height + OVERSCAN_PX) / ROW_HEIGHT),
  };
}

/** The library rows; only those near the visible part exist in the page, so thousands stay smooth. */
export function FontList({ fonts, labelledBy, busyFont, disabled, testerText, reconnects, roomBelow, onFavourite, onSwitch }: FontListProps) {
  const scroller = useRef<HTMLDivElement>(null);
  const [range, setRange] = useState<Range>(() => rangeFor(0, window.innerHeight));
  const [watcher, setWatcher] = useState<NearViewport | null>(null);

  const measure = () => {
    const element = scroller.current;
    if (!element) return;
    const next = rangeFor(element.scrollTop, element.clientHeight);
    setRange((prev) => (prev.first === next.first && prev.last === next.last ? prev : next));
  };

  // A shorter list may pull the scroll position back; measure again rather than
  // count on every engine to report that as a scroll.
  useLayoutEffect(measure, [fonts.length]);

  useLayoutEffect(() => {
    const element = scroller.current;
    if (!element) return;
    const near = new NearViewport(element, PREVIEW_MARGIN_PX);
    setWatcher(near);
    const resize = new ResizeObserver(measure);
    resize.observe(element);
    element.addEventListener("scroll", measure, { passive: true });
    measure();
    return () => {
      element.removeEventListener("scroll", measure);
      resize.disconnect();
      near.disconnect();
    };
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
        top={index * ROW_HEIGHT}
        position={index + 1}
        setSize={fonts.length}
        busyFont={busyFont}
        listDisabled={disabled}
        testerText={testerText}
        reconnects={reconnects}
        onFavourite={onFavourite}
        onSwitch={onSwitch}
      />,
    );
  }

  return (
    <div ref={scroller} class={disabled ? "font-list font-list-disabled" : "font-list"}>
      <NearViewportContext.Provider value={watcher}>
        <ul class="font-rows" aria-labelledby={labelledBy} aria-busy={disabled} style={{ height: `${fonts.length * ROW_HEIGHT}px` }}>
          {rows}
        </ul>
        {roomBelow && <div class="font-list-room" aria-hidden="true" />}
      </NearViewportContext.Provider>
    </div>
  );
}
