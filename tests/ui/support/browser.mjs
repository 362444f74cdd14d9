// Debian's Chromium, driven by playwright-core; never a browser of the tool's own.
import { readFile } from "node:fs/promises";
import path from "node:path";
import { chromium } from "./modules.mjs";

export const PAGE_ORIGIN = "http://glyphix.test";
export const VIEWPORT = { width: 1000, height: 720 };

const CONTENT_TYPES = {
  ".html": "text/html; charset=utf-8",
  ".css": "text/css; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".woff2": "font/woff2",
};

export function distDir() {
  const dir = process.env.GLYPHIX_UI_DIST;
  if (!dir) throw new Error("GLYPHIX_UI_DIST must name the built page folder (build the glyphix_ui target)");
  return dir;
}

export function launchBrowser() {
  return chromium.launch({
    executablePath: process.env.GLYPHIX_CHROMIUM || "/usr/bin/chromium",
    headless: true,
    args: [
      "--headless",
      "--no-sandbox",
      "--disable-gpu",
      "--disable-quic",
      "--no-first-run",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
      "--font-render-hinting=none",
    ],
  });
}

/**
 * A browser context that serves the built page at PAGE_ORIGIN and refuses
 * every other request, so nothing leaves the machine.
 */
export async function newPageContext(browser, { viewport = VIEWPORT } = {}) {
  const context = await browser.newContext({ viewport, locale: "th-TH", reducedMotion: "reduce" });
  // Generous: the machine may be busy building; a passing step takes a fraction of this.
  context.setDefaultTimeout(20_000);
  context.setDefaultNavigationTimeout(30_000);
  const dist = distDir();
  await context.route("**/*", async (route) => {
    const url = new URL(route.request().url());
    if (url.origin !== PAGE_ORIGIN) return route.abort("blockedbyclient");
    const name = url.pathname === "/" ? "index.html" : decodeURIComponent(url.pathname.slice(1));
    const file = path.join(dist, path.normalize(name));
    if (!file.startsWith(dist)) return route.fulfill({ status: 404 });
    try {
      const body = await readFile(file);
      return route.fulfill({ status: 200, body, contentType: CONTENT_TYPES[path.extname(file)] ?? "application/octet-stream" });
    } catch {
      return route.fulfill({ status: 404 });
    }
  });
  return context;
}

/** Collects what the page reports as broken: script errors and console errors (CSP refusals among them). */
export function watchProblems(page) {
  const problems = [];
  page.on("pageerror", (error) => problems.push(`page error: ${error.message}`));
  page.on("console", (message) => {
    if (message.type() === "error") problems.push(`console: ${message.text()}`);
  });
  return problems;
}
