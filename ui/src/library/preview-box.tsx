import { useEffect, useState } from "preact/hooks";
import { toAppError } from "../bridge";
import { isAbort } from "./preview-gate";
import { knownPreview, loadPreview, previewKey } from "./preview-loader";

export const PREVIEW_HEIGHT = 96;
const SKELETON_AFTER_MS = 150;

interface PreviewBoxProps {
  fontId: string;
  fileCount: number;
  testerText: string;
  near: boolean;
  /** A new count asks again for a preview that failed. */
  reconnects: number;
}

type Outcome = { key: string; url: string } | { key: string; error: string };

export function PreviewBox({ fontId, fileCount, testerText, near, reconnects }: PreviewBoxProps) {
  const key = previewKey(fontId, testerText);
  const [outcome, setOutcome] = useState<Outcome | null>(null);
  const [slowKey, setSlowKey] = useState<string | null>(null);
  const [attempt, setAttempt] = useState(0);
  const hasFiles = fileCount > 0;

  // Back online: a failure shown here is asked for again (failures are never kept by the loader).
  const failed = outcome !== null && outcome.key === key && "error" in outcome;
  useEffect(() => {
    if (!failed) return;
    setOutcome(null);
    setAttempt((count) => count + 1);
  }, [reconnects]);

  useEffect(() => {
    if (!near || !hasFiles || knownPreview(key)) return;
    // Answers for another key or a row that left are still kept by the loader, never shown here.
    let current = true;
    const abandon = new AbortController();
    const slow = window.setTimeout(() => setSlowKey(key), SKELETON_AFTER_MS);
    loadPreview(fontId, testerText, abandon.signal)
      .then(
        (url) => current && setOutcome({ key, url }),
        (thrown) => current && !isAbort(thrown) && setOutcome({ key, error: toAppError(thrown).message }),
      )
      .finally(() => window.clearTimeout(slow));
    return () => {
      current = false;
      abandon.abort();
      window.clearTimeout(slow);
    };
  }, [near, hasFiles, key, attempt]);

  const known = hasFiles ? knownPreview(key) : undefined;
  const shown = known !== undefined ? { key, url: known } : outcome?.key === key ? outcome : null;

  return (
    <div class="preview-box">
      {shown && "url" in shown && <PreviewImage key={shown.url} url={shown.url} />}
      {shown && "error" in shown && <p class="preview-error">{shown.error}</p>}
      {!shown && hasFiles && slowKey === key && <div class="preview-skeleton" aria-hidden="true" />}
    </div>
  );
}

/** Previews are rendered at double resolution: drawn at half height, never above the box. */
function PreviewImage({ url }: { url: string }) {
  const [height, setHeight] = useState<number | null>(null);
  return (
    <img
      class="preview-image"
      src={url}
      alt=""
      draggable={false}
      style={height === null ? { visibility: "hidden" } : { height: `${height}px` }}
      onLoad={(event) => setHeight(Math.min(event.currentTarget.naturalHeight / 2, PREVIEW_HEIGHT))}
    />
  );
}
