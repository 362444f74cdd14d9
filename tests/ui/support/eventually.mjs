// Waiting on the Node side with real time, so it works the same under the page's fake clock.
import assert from "node:assert/strict";
import { setTimeout as sleep } from "node:timers/promises";

/** Polls read() until it deep-equals expected; fails with the last difference. */
export async function expectSoon(read, expected, { timeout = 20_000 } = {}) {
  const end = Date.now() + timeout;
  for (;;) {
    const actual = await read();
    try {
      assert.deepStrictEqual(actual, expected);
      return;
    } catch (error) {
      if (Date.now() > end) throw error;
    }
    await sleep(20);
  }
}

/**
 * Polls check() until it returns a truthy value, and returns that value. With a
 * page whose clock is paused, each poll moves that clock on by one frame.
 */
export async function until(check, { timeout = 20_000, what = String(check), clockOf = null } = {}) {
  const end = Date.now() + timeout;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > end) throw new Error(`timed out waiting for: ${what}`);
    if (clockOf) await clockOf.clock.runFor(16);
    else await sleep(20);
  }
}

/** Lets the page settle for a while of real time (for "nothing happens" checks). */
export function settle(ms = 150) {
  return sleep(ms);
}
