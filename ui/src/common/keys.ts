/**
 * Tab, forwards or backwards. WebKitGTK under X reports Shift+Tab as key
 * "Unidentified" with code "Tab", so the code counts as well as the key.
 */
export function isTab(event: KeyboardEvent): boolean {
  return event.key === "Tab" || (event.code === "Tab" && event.key === "Unidentified");
}
