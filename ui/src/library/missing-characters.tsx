import { KeptPhrases } from "../common/kept-phrases";

/** Says which characters of the sample the font lacks, so its empty boxes are explained. */
export function MissingCharacters({ missing }: { missing: string[] | null | undefined }) {
  if (!missing || missing.length === 0) return null;
  return (
    <p class="row-note missing-characters">
      <KeptPhrases text="ฟอนต์นี้ไม่มีตัวอักษร: " />
      <span class="missing-list">{missing.join(" ")}</span>
    </p>
  );
}
