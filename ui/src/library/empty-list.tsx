import type { FilterKey } from "./font-filter";

const BY_FILTER: Record<FilterKey, string> = {
  all: "ยังไม่มีฟอนต์ในคลัง",
  active: "ยังไม่ได้เปิดใช้ฟอนต์ไหน · กดสวิตช์ที่แถวไหนก็ได้เพื่อเริ่มใช้",
  recent: "ยังไม่มีประวัติ · ฟอนต์ที่เคยเปิดใช้จะมารออยู่ที่นี่",
  favourite: "ยังไม่มีฟอนต์ที่ถูกใจ · กดหัวใจที่แถวไหนก็ได้เพื่อบันทึกไว้",
};

interface EmptyListProps {
  search: string;
  filter: FilterKey;
}

/** Why nothing is listed; a search that matches nothing is the better explanation. */
export function EmptyList({ search, filter }: EmptyListProps) {
  const text = search ? "ไม่พบฟอนต์ที่ตรงกับ “" + search + "”" : BY_FILTER[filter];
  return <p class="empty-list">{text}</p>;
}
