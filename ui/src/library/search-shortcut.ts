import type { RefObject } from "preact";
import { useEffect } from "preact/hooks";

function typingInto(target: EventTarget | null): boolean {
  return (
    target instanceof HTMLElement &&
    (target.isContentEditable || target instanceof HTMLTextAreaElement || (target instanceof HTMLInputElement && target.type !== "checkbox"))
  );
}

/**
 * Ctrl+F, and "/" when no text box has the focus, put the cursor in the search box
 * from anywhere in the library, while `enabled`.
 */
export function useSearchShortcut(input: RefObject<HTMLInputElement>, enabled: boolean) {
  useEffect(() => {
    if (!enabled) return;
    const onKey = (event: KeyboardEvent) => {
      if (event.defaultPrevented || event.altKey || event.metaKey || event.isComposing) return;
      const find = event.ctrlKey && !event.shiftKey && event.key.toLowerCase() === "f";
      const slash = !event.ctrlKey && event.key === "/" && !typingInto(event.target);
      if (!find && !slash) return;
      event.preventDefault();
      input.current?.focus();
      input.current?.select();
    };
    document.addEventListener("keydown", onKey);
    return () => document.removeEventListener("keydown", onKey);
  }, [enabled]);
}
