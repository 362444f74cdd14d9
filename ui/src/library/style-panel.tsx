import type { FontDetails } from "./font-details";
import { coverageText } from "./coverage-text";
import { PreviewBox } from "./preview-box";
import type { Answer } from "./use-answer";

export const STYLE_PREVIEW_HEIGHT = 64;

interface StylePanelProps {
  id: string;
  fontId: string;
  fileCount: number;
  details: Answer<FontDetails>;
  testerText: string;
  near: boolean;
  reconnects: number;
}

/** Every file of an opened row: its style (the file's name while not stored here) and its own preview. */
export function StylePanel({ id, fontId, fileCount, details, testerText, near, reconnects }: StylePanelProps) {
  const { shown } = details;
  return (
    <div id={id} class="style-panel">
      {!shown && <p class="row-note">กำลังโหลดสไตล์…</p>}
      {shown && "error" in shown && <p class="row-note">{shown.error}</p>}
      {shown && "value" in shown && (
        <>
          {shown.value.covers && (
            <p class="style-covers">
              {coverageText(shown.value.covers).map((line) => (
                <span key={line}>{line}</span>
              ))}
            </p>
          )}
          <ul class="style-list">
            {shown.value.files.map((file) => (
              <li key={file.weight + "|" + file.name} class="style-item">
                <span class={file.style === null ? "style-name style-file-name" : "style-name"}>{file.style ?? file.name}</span>
                <PreviewBox
                  class="style-preview"
                  fontId={fontId}
                  fileCount={fileCount}
                  testerText={testerText}
                  near={near}
                  reconnects={reconnects}
                  weight={file.weight}
                  maxHeight={STYLE_PREVIEW_HEIGHT}
                />
              </li>
            ))}
          </ul>
        </>
      )}
    </div>
  );
}
