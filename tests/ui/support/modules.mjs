// The page's npm modules live in ui/node_modules; tests load them from there.
import { createRequire } from "node:module";
import path from "node:path";
import { fileURLToPath } from "node:url";

export const repoDir = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../../..");
export const uiDir = path.join(repoDir, "ui");
const require = createRequire(path.join(uiDir, "package.json"));

export const { chromium } = require("playwright-core");
export const axeSourcePath = require.resolve("axe-core/axe.min.js");
