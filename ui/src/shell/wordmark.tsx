// The brand wordmark "glyphix": monoline lower-case letters on a 87 × 20 grid,
// white on the black header bar, with the dot of the "i" in the brand orange.

const STROKE = 2.2;

interface WordmarkProps {
  /** Named "glyphix" for assistive technology unless a surrounding button names it. */
  labelled: boolean;
}

export function Wordmark({ labelled }: WordmarkProps) {
  return (
    <svg
      class="wordmark"
      width="87"
      height="20"
      viewBox="0 0 87 20"
      focusable="false"
      role={labelled ? "img" : undefined}
      aria-label={labelled ? "glyphix" : undefined}
      aria-hidden={labelled ? undefined : "true"}
    >
      <g fill="none" stroke="currentColor" stroke-width={STROKE} stroke-linecap="round" stroke-linejoin="round">
        {/* g */}
        <circle cx="5.6" cy="9.6" r="4.3" />
        <path d="M9.9 5.3v10.3a3.4 3.4 0 0 1-3.4 3.4H2.8" />
        {/* l */}
        <path d="M17.1 1.2v12.8" />
        {/* y */}
        <path d="M22.4 5.3 27 14.2" />
        <path d="M31.6 5.3 24.8 18.8" />
        {/* p */}
        <path d="M36.2 5.3v13.5" />
        <circle cx="40.5" cy="9.6" r="4.3" />
        {/* h */}
        <path d="M51.2 1.2v12.8" />
        <path d="M51.2 9.4a4.1 4.1 0 0 1 8.2 0V14" />
        {/* i */}
        <path d="M66.1 5.3V14" />
        {/* x */}
        <path d="M73.2 5.3 84.2 14" />
        <path d="M84.2 5.3 73.2 14" />
      </g>
      <circle class="wordmark-dot" cx="66.1" cy="1.7" r="1.6" />
    </svg>
  );
}
