// One browser per test file; every test gets a fresh page with its own fake back end.
import assert from "node:assert/strict";
import { after, before } from "node:test";
import { launchBrowser } from "./browser.mjs";
import { openPage } from "./fake-backend.mjs";

/**
 * Registers the browser for this file and returns withPage(options, body): opens
 * the page, runs body({ page, backend }), then fails on any script or console error.
 */
export function pageTests() {
  let browser;
  before(async () => {
    browser = await launchBrowser();
  });
  after(async () => {
    await browser?.close();
  });
  return async function withPage(options, body) {
    const session = await openPage(browser, options);
    try {
      await body(session);
      assert.deepEqual(session.problems, [], "the page reported errors");
    } finally {
      await session.context.close();
    }
  };
}
