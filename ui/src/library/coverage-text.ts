import type { Coverage } from "./font-details";

const SCRIPTS: ReadonlyArray<{ key: keyof Coverage; label: string }> = [
  { key: "thai", label: "ไทย" },
  { key: "latin", label: "ละติน" },
  { key: "digits", label: "ตัวเลข" },
];

/** "รองรับ: ไทย · ตัวเลข" and "ไม่รองรับ: ละติน"; a side with no script is left out. */
export function coverageText(covers: Coverage): string[] {
  const covered = SCRIPTS.filter((script) => covers[script.key]).map((script) => script.label);
  const lacking = SCRIPTS.filter((script) => !covers[script.key]).map((script) => script.label);
  return [
    covered.length > 0 ? "รองรับ: " + covered.join(" · ") : null,
    lacking.length > 0 ? "ไม่รองรับ: " + lacking.join(" · ") : null,
  ].filter((line): line is string => line !== null);
}
