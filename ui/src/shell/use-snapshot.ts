import { useLayoutEffect, useState } from "preact/hooks";
import { call, onState } from "../bridge";
import type { StateSnapshot } from "../snapshot";

export interface SnapshotSource {
  snapshot: StateSnapshot | null;
  /** The first get_state failed: there is no back end behind this page. */
  failed: boolean;
}

/** The latest snapshot: the answer of get_state, replaced by every pushed one. */
export function useSnapshot(): SnapshotSource {
  const [source, setSource] = useState<SnapshotSource>({ snapshot: null, failed: false });

  // A layout effect subscribes during the first render's commit, so no push
  // that arrives while get_state is in flight is missed.
  useLayoutEffect(() => {
    let pushed = false;
    const stop = onState((snapshot) => {
      pushed = true;
      setSource((prev) => ({ ...prev, snapshot }));
    });
    call<StateSnapshot>("get_state").then(
      // A push that overtook the answer is at least as new; keep it.
      (snapshot) => pushed || setSource((prev) => ({ ...prev, snapshot })),
      () => setSource((prev) => ({ ...prev, failed: true })),
    );
    return stop;
  }, []);

  return source;
}
