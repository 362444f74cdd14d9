// Snapshots and library rows as the back end sends them (every key, in order).

export function snapshot(changes = {}) {
  return {
    screen: "loading",
    version: "0.2.6",
    email: null,
    notice: null,
    update_version: null,
    update_dismissed: false,
    fonts: [],
    library_loading: false,
    busy_font: null,
    close_prompt: false,
    ...changes,
  };
}

let nextId = 1;

/** A well-formed font id, different for every call. */
export function fontId() {
  const n = (nextId++).toString(16).padStart(12, "0");
  return `0f0c5e1a-7b2d-4c3e-9a10-${n}`;
}

export function font(changes = {}) {
  return {
    id: fontId(),
    name: "Garuda",
    name_th: "ครุฑ",
    designer_name: "Thai Linux Working Group",
    file_count: 4,
    is_favourite: false,
    active: false,
    recent: false,
    last_used: null,
    free: false,
    ready: null,
    ...changes,
  };
}

const FAMILIES = [
  ["Garuda", "ครุฑ", "Thai Linux Working Group"],
  ["Kinnari", "กินรี", "Thai Linux Working Group"],
  ["Loma", "โลมา", "Thai Linux Working Group"],
  ["Norasi", "นรสีห์", "Thai Linux Working Group"],
  ["Sawasdee", "สวัสดี", "Pol Udomwittayanukul"],
  ["Umpush", "อุ้มผัด", "Widhaya Trisarnwadhana"],
  ["Waree", "วารี", "Bitstream / TLWG"],
  ["Purisa", "ภูริษา", "Widhaya Trisarnwadhana"],
  ["Laksaman", "ลักษมัณ", "Theppitak Karoonboonyanan"],
  ["Tlwg Typist", "ทีแอลดับบลิวจี ไทพิสต์", "Thai Linux Working Group"],
];

/** n rows with realistic names, "Garuda 2" and so on after the first round. */
export function library(n, changes = () => ({})) {
  return Array.from({ length: n }, (_, i) => {
    const [name, nameTh, designer] = FAMILIES[i % FAMILIES.length];
    const round = Math.floor(i / FAMILIES.length);
    return font({
      name: round ? `${name} ${round + 1}` : name,
      name_th: nameTh,
      designer_name: designer,
      ...changes(i),
    });
  });
}

export const SIGNED_IN = { screen: "library", email: "member@glyphix.app" };

/** A preview as the renderer makes it: a sample line at double resolution. */
export function previewImage({ text = "ตัวอย่าง", family = "Garuda", width = 1600, height = 120, weight = "normal", slant = "normal" } = {}) {
  const escaped = text.replace(/[&<>"]/g, (c) => `&#${c.charCodeAt(0)};`);
  const svg =
    `<svg xmlns="http://www.w3.org/2000/svg" width="${width}" height="${height}">` +
    `<text x="4" y="${Math.round(height * 0.7)}" font-family="${family}" font-size="${Math.round(height * 0.52)}" font-weight="${weight}" font-style="${slant}" fill="#080808">${escaped}</text>` +
    `</svg>`;
  return `data:image/svg+xml;base64,${Buffer.from(svg).toString("base64")}`;
}
