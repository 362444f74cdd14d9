// What a font's files say about it: each file's style, the scripts it covers and
// the characters of the sample text it lacks. Kept per font and text for the
// page's lifetime, asked for through a gate of four like the previews.
import { call, CommandError, UNKNOWN_ERROR } from "../bridge";
import { OncePerKey } from "./once-per-key";
import { effectiveText } from "./preview-loader";

export interface FontFileDetails {
  name: string;
  /** The file's weight key; a preview of this one style asks with it. */
  weight: string;
  /** Read from the stored file; null while the font's files are not stored here. */
  style: string | null;
}

export interface Coverage {
  thai: boolean;
  latin: boolean;
  digits: boolean;
}

export interface FontDetails {
  files: FontFileDetails[];
  /** Null while the font's files are not stored here, like `missing`. */
  covers: Coverage | null;
  /** Distinct characters of the text the font lacks, in order of first appearance. */
  missing: string[] | null;
}

const MAX_IN_FLIGHT = 4;

const answers = new OncePerKey<FontDetails>(MAX_IN_FLIGHT);

/**
 * Fonts whose files are known to be stored here. Until a font is, an answer about
 * it says little (no styles, no coverage), so it is asked again once it is stored.
 */
const stored = new Set<string>();

/** A font that is on has its files stored; switching it off does not remove them. */
export function noteStored(fontId: string) {
  stored.add(fontId);
}

export function detailsKey(fontId: string, testerText: string): string {
  return JSON.stringify([fontId, stored.has(fontId), effectiveText(testerText)]);
}

export function knownDetails(key: string): FontDetails | undefined {
  return answers.known(key);
}

export function loadDetails(fontId: string, testerText: string, signal: AbortSignal): Promise<FontDetails> {
  const text = testerText.trim();
  return answers.load(
    detailsKey(fontId, testerText),
    async () => {
      const details = readDetails(await call("font_details", { fontId, text: text || null }));
      if (details.covers !== null && !stored.has(fontId)) {
        stored.add(fontId);
        answers.keep(detailsKey(fontId, testerText), details);
      }
      return details;
    },
    signal,
  );
}

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null;
}

function isFile(value: unknown): value is FontFileDetails {
  return (
    isRecord(value) &&
    typeof value.name === "string" &&
    typeof value.weight === "string" &&
    (value.style === null || typeof value.style === "string")
  );
}

function isCoverage(value: unknown): value is Coverage {
  return isRecord(value) && [value.thai, value.latin, value.digits].every((v) => typeof v === "boolean");
}

/** The answer as the page uses it; anything else is the unknown failure. */
function readDetails(value: unknown): FontDetails {
  if (
    isRecord(value) &&
    Array.isArray(value.files) &&
    value.files.every(isFile) &&
    (value.covers === null || isCoverage(value.covers)) &&
    (value.missing === null || (Array.isArray(value.missing) && value.missing.every((c) => typeof c === "string")))
  ) {
    return {
      files: value.files as FontFileDetails[],
      covers: value.covers as Coverage | null,
      missing: value.missing as string[] | null,
    };
  }
  throw new CommandError(UNKNOWN_ERROR.code, UNKNOWN_ERROR.message);
}
