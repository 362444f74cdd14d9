// Thai is broken into lines by a dictionary, which splits some compounds in the
// middle ("ยืนยันตัว|ตน"). These phrases are kept on one line.
const PHRASES = ["ยืนยันตัวตน", "เข้าสู่ระบบ", "อินเทอร์เน็ต", "รหัสยืนยัน", "รหัสผ่าน", "อีกครั้ง", "ตัวอักษร", "ชื่อเดียวกัน"];
const SPLIT = new RegExp("(" + PHRASES.join("|") + ")");

/** The text with each known phrase in a span that does not break. */
export function KeptPhrases({ text }: { text: string }) {
  return (
    <>
      {text
        .split(SPLIT)
        .map((part, index) => (index % 2 === 1 ? <span class="kept-phrase">{part}</span> : part))}
    </>
  );
}
