import { useCallback, useEffect, useRef, useState } from "preact/hooks";

export interface DebouncedText {
  /** What is in the box right now. */
  input: string;
  /** The input once typing has paused for the delay. */
  settled: string;
  type: (value: string) => void;
  /** Empties both at once, without waiting. */
  clear: () => void;
}

export function useDebouncedText(delayMs: number): DebouncedText {
  const [input, setInput] = useState("");
  const [settled, setSettled] = useState("");
  const timer = useRef<number | undefined>(undefined);

  useEffect(() => () => window.clearTimeout(timer.current), []);

  // The timer starts in the input handler, not in an effect, so the pause is
  // measured from the keystroke itself.
  const type = useCallback(
    (value: string) => {
      setInput(value);
      window.clearTimeout(timer.current);
      timer.current = window.setTimeout(() => setSettled(value), delayMs);
    },
    [delayMs],
  );

  const clear = useCallback(() => {
    window.clearTimeout(timer.current);
    setInput("");
    setSettled("");
  }, []);

  return { input, settled, type, clear };
}
