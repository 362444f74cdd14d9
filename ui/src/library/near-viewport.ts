import { createContext } from "preact";
import { useContext, useEffect, useState } from "preact/hooks";
import type { RefObject } from "preact";

/** While the list scrolls, a row counts as near only once it stayed near this long. */
export const SCROLL_DWELL_MS = 150;

/**
 * One IntersectionObserver for every row of a scrolling list. Its root is the
 * list itself: a margin on the window would not reach past the list's clipping.
 *
 * Rows that come near while the list is scrolling are reported after a short
 * dwell, so a fling through the list does not ask for the preview of every row it
 * passes (each one a round trip and an image decoded while frames are due).
 */
export class NearViewport {
  private readonly observer: IntersectionObserver;
  private readonly listeners = new Map<Element, (near: boolean) => void>();
  private readonly dwelling = new Map<Element, number>();
  private lastScroll = -Infinity;
  private readonly onScroll = () => {
    this.lastScroll = performance.now();
  };

  constructor(
    private readonly root: Element,
    marginPx: number,
  ) {
    this.observer = new IntersectionObserver((entries) => {
      for (const entry of entries) this.report(entry.target, entry.isIntersecting);
    }, { root, rootMargin: `${marginPx}px 0px` });
    root.addEventListener("scroll", this.onScroll, { passive: true });
  }

  observe(element: Element, listener: (near: boolean) => void): () => void {
    this.listeners.set(element, listener);
    this.observer.observe(element);
    return () => {
      this.observer.unobserve(element);
      this.listeners.delete(element);
      this.stopDwelling(element);
    };
  }

  disconnect() {
    this.observer.disconnect();
    this.root.removeEventListener("scroll", this.onScroll);
    for (const timer of this.dwelling.values()) window.clearTimeout(timer);
    this.dwelling.clear();
    this.listeners.clear();
  }

  private report(element: Element, near: boolean) {
    this.stopDwelling(element);
    const scrolling = performance.now() - this.lastScroll < SCROLL_DWELL_MS;
    if (!near || !scrolling) {
      this.listeners.get(element)?.(near);
      return;
    }
    const timer = window.setTimeout(() => {
      this.dwelling.delete(element);
      this.listeners.get(element)?.(true);
    }, SCROLL_DWELL_MS);
    this.dwelling.set(element, timer);
  }

  private stopDwelling(element: Element) {
    const timer = this.dwelling.get(element);
    if (timer === undefined) return;
    window.clearTimeout(timer);
    this.dwelling.delete(element);
  }
}

export const NearViewportContext = createContext<NearViewport | null>(null);

/** Whether the element is within the observer's margin of the visible part of the list. */
export function useNearViewport(ref: RefObject<Element>): boolean {
  const watcher = useContext(NearViewportContext);
  const [near, setNear] = useState(false);
  useEffect(() => {
    const element = ref.current;
    if (!watcher || !element) return;
    return watcher.observe(element, setNear);
  }, [watcher, ref]);
  return near;
}
