import { createContext } from "preact";
import { useContext, useEffect, useState } from "preact/hooks";
import type { RefObject } from "preact";

/**
 * One IntersectionObserver for every row of a scrolling list. Its root is the
 * list itself: a margin on the window would not reach past the list's clipping.
 */
export class NearViewport {
  private readonly observer: IntersectionObserver;
  private readonly listeners = new Map<Element, (near: boolean) => void>();

  constructor(root: Element, marginPx: number) {
    this.observer = new IntersectionObserver(
      (entries) => {
        for (const entry of entries) this.listeners.get(entry.target)?.(entry.isIntersecting);
      },
      { root, rootMargin: `${marginPx}px 0px` },
    );
  }

  observe(element: Element, listener: (near: boolean) => void): () => void {
    this.listeners.set(element, listener);
    this.observer.observe(element);
    return () => {
      this.observer.unobserve(element);
      this.listeners.delete(element);
    };
  }

  disconnect() {
    this.observer.disconnect();
    this.listeners.clear();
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
