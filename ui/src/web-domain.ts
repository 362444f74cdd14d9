// The shell hands over the web site's base address before any script runs.

/** The web site's domain name, or "" when the shell gave no usable address. */
export function webDomain(): string {
  const address = window.gxSettings?.webUrl;
  if (!address) return "";
  try {
    return new URL(address).hostname;
  } catch {
    return "";
  }
}
