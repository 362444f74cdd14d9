// Builds the page into one folder: index.html, app.css, app.js and fonts/.
// Usage: node build/build.mjs --out DIR   (DIR lies outside the source tree)
import { build } from "esbuild";
import { copyFile, mkdir, readFile, rm, writeFile } from "node:fs/promises";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { buildFonts } from "./fonts.mjs";

const uiDir = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "..");

function outDirFromArgs(argv) {
  const at = argv.indexOf("--out");
  if (at < 0 || !argv[at + 1]) {
    console.error("build: --out DIR is required");
    process.exit(2);
  }
  return path.resolve(argv[at + 1]);
}

async function main() {
  const outDir = outDirFromArgs(process.argv);
  await rm(outDir, { recursive: true, force: true });
  await mkdir(outDir, { recursive: true });

  const [fontRules] = await Promise.all([
    buildFonts(outDir),
    build({
      entryPoints: { app: path.join(uiDir, "src/main.tsx") },
      outdir: outDir,
      bundle: true,
      format: "iife",
      target: ["chrome110", "safari16"],
      minify: true,
      sourcemap: false,
      legalComments: "none",
      jsx: "automatic",
      jsxImportSource: "preact",
      logLevel: "warning",
    }),
    build({
      entryPoints: { style: path.join(uiDir, "src/style/index.css") },
      outdir: outDir,
      bundle: true,
      minify: true,
      target: ["chrome110", "safari16"],
      logLevel: "warning",
    }),
  ]);

  // One style sheet: the font faces first, then the page's own rules.
  const style = await readFile(path.join(outDir, "style.css"), "utf8");
  await rm(path.join(outDir, "style.css"));
  await writeFile(path.join(outDir, "app.css"), fontRules + style);
  await copyFile(path.join(uiDir, "src/index.html"), path.join(outDir, "index.html"));
}

main().catch((error) => {
  console.error(`build: ${error.message ?? error}`);
  process.exit(1);
});
