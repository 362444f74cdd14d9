// Preview images for the whole page's lifetime: each font, style and text is asked
// for at most once, through a gate of four requests.
import { call, CommandError, UNKNOWN_ERROR } from "../bridge";
import { OncePerKey } from "./once-per-key";

export const DEFAULT_SAMPLE =
  "เป็นมนุษย์สุดประเสริฐเลิศคุณค่า กว่าบรรดาฝูงสัตว์เดรัจฉาน จงฝ่าฟันพัฒนาวิชาการ อย่าล้างผลาญฤๅเข่นฆ่าบีฑาใคร";

const MAX_IN_FLIGHT = 4;

const images = new OncePerKey<string>(MAX_IN_FLIGHT);

/** The text a preview shows: the trimmed tester text, or the default sample. */
export function effectiveText(testerText: string): string {
  return testerText.trim() || DEFAULT_SAMPLE;
}

/** A row's preview without a weight; one style's (a file's weight key) apart from it. */
export function previewKey(fontId: string, testerText: string, weight?: string): string {
  const text = effectiveText(testerText);
  return weight === undefined ? fontId + "|" + text : JSON.stringify([fontId, weight, text]);
}

/** The image already known for this key, if any. */
export function knownPreview(key: string): string | undefined {
  return images.known(key);
}

/**
 * The image URL of a font (or of one of its styles) for the tester text. Aborting
 * only helps while the request waits for the gate; an answer that arrives is kept.
 */
export function loadPreview(fontId: string, testerText: string, signal: AbortSignal, weight?: string): Promise<string> {
  const text = testerText.trim();
  const args = weight === undefined ? { fontId, text: text || null } : { fontId, text: text || null, weight };
  return images.load(
    previewKey(fontId, testerText, weight),
    () =>
      call<string>("preview", args).then((url) => {
        if (typeof url !== "string") throw new CommandError(UNKNOWN_ERROR.code, UNKNOWN_ERROR.message);
        return url;
      }),
    signal,
  );
}
