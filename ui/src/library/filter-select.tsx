import { ChevronDownIcon } from "../common/icons";
import { FILTERS, type FilterKey } from "./font-filter";

interface FilterSelectProps {
  value: FilterKey;
  counts: Record<FilterKey, number>;
  onChange: (key: FilterKey) => void;
}

export function FilterSelect({ value, counts, onChange }: FilterSelectProps) {
  function onKeyDown(event: KeyboardEvent) {
    if (event.key !== "Escape" || value === "all") return;
    event.stopPropagation();
    event.preventDefault();
    onChange("all");
  }
  return (
    <div class="filter-select">
      <span class="filter-prefix" aria-hidden="true">
        แสดง :
      </span>
      <select
        class="filter-input"
        aria-label="กรองฟอนต์"
        value={value}
        onChange={(event) => onChange(event.currentTarget.value as FilterKey)}
        onKeyDown={onKeyDown}
      >
        {FILTERS.map(({ key, label }) => (
          <option key={key} value={key}>
            {label + " (" + counts[key] + ")"}
          </option>
        ))}
      </select>
      <ChevronDownIcon size={16} class="filter-chevron" />
    </div>
  );
}
