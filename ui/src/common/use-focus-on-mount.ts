import { useLayoutEffect, useRef } from "preact/hooks";

/** A ref whose element takes the keyboard focus when it first appears. */
export function useFocusOnMount<T extends HTMLElement>() {
  const ref = useRef<T>(null);
  useLayoutEffect(() => ref.current?.focus(), []);
  return ref;
}
