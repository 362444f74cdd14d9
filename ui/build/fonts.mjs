// The interface fonts: every face becomes two WOFF2 files, Thai and Latin,
// so a page that shows only Latin (an e-mail address) never loads the Thai file.
import { execFile } from "node:child_process";
import { copyFile, mkdir } from "node:fs/promises";
import { existsSync } from "node:fs";
import { createRequire } from "node:module";
import path from "node:path";
import { promisify } from "node:util";

const run = promisify(execFile);
const require = createRequire(import.meta.url);

export const RANGES = {
  thai: "U+02D7,U+0303,U+0331,U+0E01-0E5B,U+200C-200D,U+25CC",
  latin:
    "U+0000-00FF,U+0131,U+0152-0153,U+02BB-02BC,U+02C6,U+02DA,U+02DC,U+0304,U+0308,U+0329," +
    "U+2000-206F,U+20AC,U+2122,U+2191,U+2193,U+2212,U+2215,U+FEFF,U+FFFD",
};

const PLEX = "IBM Plex Sans Thai Looped";
const NOTO = "Noto Sans Thai";

function packageDir(name) {
  return path.dirname(require.resolve(`${name}/package.json`));
}

function plexFile(style) {
  return path.join(packageDir("@ibm/plex-sans-thai-looped"), "fonts/complete/woff2", `IBMPlexSansThaiLooped-${style}.woff2`);
}

function notoFile(subset) {
  return path.join(packageDir("@fontsource/noto-sans-thai"), "files", `noto-sans-thai-${subset}-800-normal.woff2`);
}

// Plex ships whole files, so they are cut here; fontsource already ships the two subsets.
const FACES = [
  { family: PLEX, weight: 300, stem: "plex-thai-looped-300", split: plexFile("Light") },
  { family: PLEX, weight: 400, stem: "plex-thai-looped-400", split: plexFile("Regular") },
  { family: PLEX, weight: 700, stem: "plex-thai-looped-700", split: plexFile("Bold") },
  { family: NOTO, weight: 800, stem: "noto-sans-thai-800", ready: { thai: notoFile("thai"), latin: notoFile("latin") } },
];

function python() {
  // Debian's interpreter carries fontTools and brotli; a user's pyenv shim may not.
  return process.env.GLYPHIX_PYTHON || (existsSync("/usr/bin/python3") ? "/usr/bin/python3" : "python3");
}

async function subset(source, range, target) {
  await run(python(), [
    "-m", "fontTools.subset", source,
    `--unicodes=${range}`,
    "--layout-features=*",
    "--flavor=woff2",
    "--no-hinting",
    "--desubroutinize",
    `--output-file=${target}`,
  ]);
}

function fontFace(family, weight, file, range) {
  return [
    "@font-face {",
    `  font-family: "${family}";`,
    "  font-style: normal;",
    `  font-weight: ${weight};`,
    "  font-display: swap;",
    `  src: url("fonts/${file}") format("woff2");`,
    `  unicode-range: ${range};`,
    "}",
  ].join("\n");
}

/** Writes the font files into outDir/fonts and returns the @font-face rules. */
export async function buildFonts(outDir) {
  const fontsDir = path.join(outDir, "fonts");
  await mkdir(fontsDir, { recursive: true });
  const rules = [];
  await Promise.all(
    FACES.flatMap((face) =>
      Object.entries(RANGES).map(async ([subsetName, range]) => {
        const file = `${face.stem}-${subsetName}.woff2`;
        const target = path.join(fontsDir, file);
        if (face.split) await subset(face.split, range, target);
        else await copyFile(face.ready[subsetName], target);
        rules.push({ order: `${face.stem}-${subsetName}`, css: fontFace(face.family, face.weight, file, range) });
      }),
    ),
  );
  rules.sort((a, b) => a.order.localeCompare(b.order));
  return rules.map((r) => r.css).join("\n\n") + "\n";
}
