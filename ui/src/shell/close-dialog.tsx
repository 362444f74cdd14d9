import { useLayoutEffect, useRef } from "preact/hooks";
import { call } from "../bridge";
import { lastFocusedControl } from "../common/focus-keeper";
import { isTab } from "../common/keys";

interface CloseDialogProps {
  activeCount: number;
}

function respond(confirm: boolean) {
  // The dialog goes away with the next snapshot; a failure leaves it up to try again.
  call("respond_close", { confirm }).catch(() => undefined);
}

/** Asks before the program closes while fonts are on. */
export function CloseDialog({ activeCount }: CloseDialogProps) {
  const dialog = useRef<HTMLDivElement>(null);
  const cancel = useRef<HTMLButtonElement>(null);

  useLayoutEffect(() => {
    // The page under the dialog is already inert here, which took the focus away
    // from its control: the keeper still knows which one it was.
    const before = lastFocusedControl();
    cancel.current?.focus();
    return () => {
      // After this commit, once the page under the dialog takes the focus again.
      queueMicrotask(() => before?.focus());
    };
  }, []);

  useLayoutEffect(() => {
    // Window capture runs ahead of every other key handler on the page.
    const onKey = (event: KeyboardEvent) => {
      if (event.key === "Escape") {
        event.preventDefault();
        event.stopImmediatePropagation();
        respond(false);
      } else if (isTab(event)) {
        event.preventDefault();
        event.stopImmediatePropagation();
        moveFocus(dialog.current, event.shiftKey ? -1 : 1);
      }
    };
    window.addEventListener("keydown", onKey, { capture: true });
    return () => window.removeEventListener("keydown", onKey, { capture: true });
  }, []);

  return (
    <div class="modal-layer">
      <div
        ref={dialog}
        class="close-dialog"
        role="alertdialog"
        aria-modal="true"
        aria-labelledby="close-dialog-title"
        aria-describedby="close-dialog-body"
      >
        <h2 id="close-dialog-title" class="dialog-title">
          ปิดแอป ?
        </h2>
        <p id="close-dialog-body" class="dialog-body">
          {"ฟอนต์ที่เปิดใช้อยู่ " + activeCount + " ตัวจะถูกปิดด้วย"}
        </p>
        <div class="dialog-buttons">
          <button ref={cancel} type="button" class="button button-secondary" onClick={() => respond(false)}>
            ยกเลิก
          </button>
          <button type="button" class="button button-primary" onClick={() => respond(true)}>
            ปิดแอป
          </button>
        </div>
      </div>
    </div>
  );
}

/** Keeps Tab and Shift+Tab cycling inside the dialog's buttons. */
function moveFocus(container: HTMLElement | null, step: 1 | -1) {
  if (!container) return;
  const buttons = Array.from(container.querySelectorAll<HTMLButtonElement>("button:not([disabled])"));
  if (buttons.length === 0) return;
  const at = buttons.indexOf(document.activeElement as HTMLButtonElement);
  const next = at < 0 ? (step > 0 ? 0 : buttons.length - 1) : (at + step + buttons.length) % buttons.length;
  buttons[next]?.focus();
}
