import type { FontEntry } from "../snapshot";
import { detailsKey, knownDetails, loadDetails, noteStored, type FontDetails } from "./font-details";
import { useAnswer, type Answer } from "./use-answer";

/** A row's details for the tester text, asked for while the row is near the visible part. */
export function useFontDetails(font: FontEntry, testerText: string, near: boolean, reconnects: number): Answer<FontDetails> {
  // Decided before the key is made, so a font that is on now is asked about as stored.
  if (font.active) noteStored(font.id);
  return useAnswer(
    detailsKey(font.id, testerText),
    near && font.file_count > 0,
    knownDetails,
    (signal) => loadDetails(font.id, testerText, signal),
    reconnects,
  );
}
