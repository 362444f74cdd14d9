import { useEffect, useState } from "preact/hooks";
import { toAppError } from "../bridge";
import { isAbort } from "./preview-gate";

export type Outcome<T> = { key: string; value: T } | { key: string; error: string };

export interface Answer<T> {
  /** The answer or failure for the current key, if there is one yet. */
  shown: Outcome<T> | null;
  /** Asked for and not answered yet. */
  waiting: boolean;
}

/**
 * The answer for `key`: at once when `known` has it, else loaded while `ask`.
 * Answers for another key, or that arrive after the component left, are not
 * shown here (the loader still keeps them). A new `retry` count asks again for
 * a key whose failure is shown; failures are never kept by the loaders.
 */
export function useAnswer<T>(
  key: string,
  ask: boolean,
  known: (key: string) => T | undefined,
  load: (signal: AbortSignal) => Promise<T>,
  retry: number,
): Answer<T> {
  const [outcome, setOutcome] = useState<Outcome<T> | null>(null);
  const [attempt, setAttempt] = useState(0);

  const failed = outcome !== null && outcome.key === key && "error" in outcome;
  useEffect(() => {
    if (!failed) return;
    setOutcome(null);
    setAttempt((count) => count + 1);
  }, [retry]);

  useEffect(() => {
    if (!ask || known(key) !== undefined) return;
    let current = true;
    const abandon = new AbortController();
    load(abandon.signal).then(
      (value) => current && setOutcome({ key, value }),
      (thrown) => current && !isAbort(thrown) && setOutcome({ key, error: toAppError(thrown).message }),
    );
    return () => {
      current = false;
      abandon.abort();
    };
  }, [ask, key, attempt]);

  const value = known(key);
  const shown = value !== undefined ? { key, value } : outcome?.key === key ? outcome : null;
  return { shown, waiting: ask && shown === null };
}
