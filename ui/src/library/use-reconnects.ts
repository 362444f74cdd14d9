import { useRef } from "preact/hooks";
import { OFFLINE_NOTICE } from "../snapshot";

/**
 * Counts the times the program came back online: the offline notice went away.
 * Previews that failed meanwhile are asked for again on each new count.
 */
export function useReconnects(notice: string | null): number {
  const seen = useRef({ offline: notice === OFFLINE_NOTICE, count: 0 });
  const offline = notice === OFFLINE_NOTICE;
  if (seen.current.offline && !offline) seen.current.count++;
  seen.current.offline = offline;
  return seen.current.count;
}
