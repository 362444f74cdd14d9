/**
 * Escape empties a text box that has text, unless an input method is composing;
 * the key then stops here so the toast does not also take it.
 */
export function escapeClears(event: KeyboardEvent, hasText: boolean, clear: () => void) {
  if (event.key !== "Escape" || event.isComposing || !hasText) return;
  event.stopPropagation();
  event.preventDefault();
  clear();
}
