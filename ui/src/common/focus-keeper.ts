// Keyboard focus never leaves the page: Tab past the last control wraps to the
// first (Shift+Tab the other way), and when the window gets the focus back the
// control that had it last has it again.
import { isTab } from "./keys";

const TABBABLE = "a[href], button, input, select, textarea, [tabindex]";

let lastFocused: HTMLElement | null = null;

/** The controls Tab visits, in document order (no tabindex above 0 is used here). */
export function tabbables(root: ParentNode = document): HTMLElement[] {
  return Array.from(root.querySelectorAll<HTMLElement>(TABBABLE)).filter(
    (element) =>
      element.tabIndex >= 0 &&
      !(element as HTMLButtonElement).disabled &&
      !(element instanceof HTMLInputElement && element.type === "hidden") &&
      !element.closest("[inert], [hidden]") &&
      element.getClientRects().length > 0,
  );
}

/** The page's control that had the focus last, while it is still in the page. */
export function lastFocusedControl(): HTMLElement | null {
  return lastFocused?.isConnected ? lastFocused : null;
}

function nothingFocused(): boolean {
  return !document.activeElement || document.activeElement === document.body;
}

function wrapAtEdges(event: KeyboardEvent) {
  if (event.defaultPrevented || !isTab(event) || event.altKey || event.ctrlKey || event.metaKey) return;
  const controls = tabbables();
  const first = controls[0];
  const last = controls[controls.length - 1];
  if (!first || !last) {
    event.preventDefault();
    return;
  }
  const active = document.activeElement;
  let target: HTMLElement | null = null;
  if (nothingFocused()) target = event.shiftKey ? last : first;
  else if (!event.shiftKey && active === last) target = first;
  else if (event.shiftKey && active === first) target = last;
  if (!target) return;
  event.preventDefault();
  target.focus();
}

function remember(event: FocusEvent) {
  if (event.target instanceof HTMLElement && event.target !== document.body) lastFocused = event.target;
}

function restore() {
  const control = lastFocusedControl();
  if (nothingFocused() && control && !control.closest("[inert]")) control.focus();
}

/** Installs the page-wide handlers once, at start. */
export function keepFocusInPage() {
  document.addEventListener("focusin", remember);
  // Bubbling: a handler of a control (the close dialog's trap) goes first.
  document.addEventListener("keydown", wrapAtEdges);
  window.addEventListener("focus", restore);
}
