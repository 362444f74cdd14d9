import { KeptPhrases } from "../common/kept-phrases";
import { WarningIcon } from "../common/icons";
import type { ReadyFont } from "../snapshot";

/** The font system's reading of a font that is on: files it read otherwise, and a same-named font. */
export function ReadyWarnings({ ready }: { ready: ReadyFont | null | undefined }) {
  if (!ready) return null;
  const warnings = ready.clash === null ? ready.problems : [...ready.problems, ready.clash];
  if (warnings.length === 0) return null;
  return (
    <ul class="row-warnings">
      {warnings.map((text, index) => (
        <li key={index} class="row-note row-warning">
          <WarningIcon size={16} class="row-warning-icon" />
          <span>
            <KeptPhrases text={text} />
          </span>
        </li>
      ))}
    </ul>
  );
}
