import { useCallback, useState } from "preact/hooks";
import { call, toAppError } from "../bridge";

export interface RunFlags {
  /** A named operation ("refresh"); while one runs the list and most buttons are disabled. */
  op?: string;
  /** A switch or the switch-off-all call. */
  bulk?: boolean;
}

/** A failure to show in the toast; a new object per failure restarts its timer. */
export interface LocalError {
  message: string;
}

export interface ActionRunner {
  op: string | null;
  bulk: boolean;
  error: LocalError | null;
  run: (command: string, args?: Record<string, unknown>, flags?: RunFlags) => Promise<void>;
  dismissError: () => void;
}

/** Runs the library's commands: marks what is running, and keeps the last failure. */
export function useActionRunner(): ActionRunner {
  const [op, setOp] = useState<string | null>(null);
  const [bulk, setBulk] = useState(false);
  const [error, setError] = useState<LocalError | null>(null);

  const run = useCallback(async (command: string, args: Record<string, unknown> = {}, flags: RunFlags = {}) => {
    setError(null);
    if (flags.op) setOp(flags.op);
    if (flags.bulk) setBulk(true);
    try {
      await call(command, args);
    } catch (thrown) {
      setError({ message: toAppError(thrown).message });
    } finally {
      // Only the flags this call set: a heart may finish while a switch still runs.
      if (flags.op) setOp(null);
      if (flags.bulk) setBulk(false);
    }
  }, []);

  const dismissError = useCallback(() => setError(null), []);

  return { op, bulk, error, run, dismissError };
}
