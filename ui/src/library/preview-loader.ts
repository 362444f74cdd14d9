// Preview images for the whole page's lifetime: each font and text is asked
// for at most once, through a gate of four requests.
import { call, CommandError, UNKNOWN_ERROR } from "../bridge";
import { PreviewGate } from "./preview-gate";

export const DEFAULT_SAMPLE =
  "เป็นมนุษย์สุดประเสริฐเลิศคุณค่า กว่าบรรดาฝูงสัตว์เดรัจฉาน จงฝ่าฟันพัฒนาวิชาการ อย่าล้างผลาญฤๅเข่นฆ่าบีฑาใคร";

const MAX_IN_FLIGHT = 4;

const images = new Map<string, string>();
const inFlight = new Map<string, Promise<string>>();
const gate = new PreviewGate(MAX_IN_FLIGHT);

export function previewKey(fontId: string, testerText: string): string {
  return fontId + "|" + (testerText.trim() || DEFAULT_SAMPLE);
}

/** The image already known for this key, if any. */
export function knownPreview(key: string): string | undefined {
  return images.get(key);
}

/**
 * The image URL of a font for the tester text. Aborting only helps while the
 * request waits for the gate; an answer that arrives is kept either way.
 */
export function loadPreview(fontId: string, testerText: string, signal: AbortSignal): Promise<string> {
  const key = previewKey(fontId, testerText);
  const known = images.get(key) ?? inFlight.get(key);
  if (known !== undefined) return Promise.resolve(known);

  return gate.run(() => {
    // Another row may have asked while this one waited.
    const meanwhile = images.get(key) ?? inFlight.get(key);
    if (meanwhile !== undefined) return Promise.resolve(meanwhile);
    const text = testerText.trim();
    const request = call<string>("preview", { fontId, text: text || null })
      .then((url) => {
        if (typeof url !== "string") throw new CommandError(UNKNOWN_ERROR.code, UNKNOWN_ERROR.message);
        images.set(key, url);
        return url;
      })
      .finally(() => inFlight.delete(key));
    inFlight.set(key, request);
    return request;
  }, signal);
}
