import { useEffect, useLayoutEffect, useRef } from "preact/hooks";
import { KeptPhrases } from "../common/kept-phrases";
import type { LocalError } from "./use-action-runner";

const DISMISS_AFTER_MS = 6000;

interface ToastProps {
  error: LocalError | null;
  notice: string | null;
  /** While the view is hidden under the settings its toast takes no keys. */
  active: boolean;
  onDismiss: () => void;
}

/**
 * The last failed action, dismissible; otherwise the back end's notice, which
 * stays as long as the snapshot carries it.
 */
export function Toast({ error, notice, active, onDismiss }: ToastProps) {
  useEffect(() => {
    if (!error || !active) return;
    const timer = window.setTimeout(onDismiss, DISMISS_AFTER_MS);
    const onKey = (event: KeyboardEvent) => {
      if (event.key === "Escape") onDismiss();
    };
    document.addEventListener("keydown", onKey);
    return () => {
      window.clearTimeout(timer);
      document.removeEventListener("keydown", onKey);
    };
  }, [error, active, onDismiss]);

  // The list leaves this much room under its last row (see .font-list-room).
  const region = useRef<HTMLDivElement>(null);
  useLayoutEffect(() => {
    const element = region.current;
    if (!element) return;
    const note = () => document.documentElement.style.setProperty("--toast-height", `${element.offsetHeight}px`);
    const resize = new ResizeObserver(note);
    resize.observe(element);
    note();
    return () => resize.disconnect();
  }, []);

  return (
    <div ref={region} class="toast-region" aria-live="polite">
      {error ? (
        <button type="button" class="toast toast-dismissible" title="ปิดข้อความนี้ (Esc)" onClick={onDismiss}>
          {error.message}
        </button>
      ) : (
        notice && (
          <div class="toast">
            <KeptPhrases text={notice} />
          </div>
        )
      )}
    </div>
  );
}
