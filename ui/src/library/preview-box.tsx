import { useEffect, useState } from "preact/hooks";
import { knownPreview, loadPreview, previewKey } from "./preview-loader";
import { PreviewImage } from "./preview-image";
import { useAnswer } from "./use-answer";

export const PREVIEW_HEIGHT = 96;
const SKELETON_AFTER_MS = 150;

interface PreviewBoxProps {
  fontId: string;
  fileCount: number;
  testerText: string;
  near: boolean;
  /** A new count asks again for a preview that failed. */
  reconnects: number;
  /** One style of the font (a file's weight key); without it, the font's own preview. */
  weight?: string;
  /** The tallest the image is drawn; the box's own height comes from its class. */
  maxHeight?: number;
  class?: string;
}

export function PreviewBox(props: PreviewBoxProps) {
  const { fontId, fileCount, testerText, near, reconnects, weight, maxHeight = PREVIEW_HEIGHT } = props;
  const key = previewKey(fontId, testerText, weight);
  const hasFiles = fileCount > 0;
  const { shown, waiting } = useAnswer(
    key,
    near && hasFiles,
    knownPreview,
    (signal) => loadPreview(fontId, testerText, signal, weight),
    reconnects,
  );

  const [slowKey, setSlowKey] = useState<string | null>(null);
  useEffect(() => {
    if (!waiting) return;
    const slow = window.setTimeout(() => setSlowKey(key), SKELETON_AFTER_MS);
    return () => window.clearTimeout(slow);
  }, [waiting, key]);

  return (
    <div class={props.class ? `preview-box ${props.class}` : "preview-box"}>
      {hasFiles && shown && "value" in shown && <PreviewImage key={shown.value} url={shown.value} maxHeight={maxHeight} />}
      {hasFiles && shown && "error" in shown && <p class="preview-error">{shown.error}</p>}
      {hasFiles && !shown && slowKey === key && <div class="preview-skeleton" aria-hidden="true" />}
    </div>
  );
}
