import { useEffect, useRef, useState } from "preact/hooks";
import { ChevronDownIcon } from "../common/icons";
import { FILTERS, type FilterKey } from "./font-filter";

interface FilterSelectProps {
  value: FilterKey;
  counts: Record<FilterKey, number>;
  onChange: (key: FilterKey) => void;
}

const LIST_ID = "filter-options";

/**
 * The filter as a list drawn by the page (a native select pops up in the system's
 * font and colours). Closed, the arrow keys step through the choices as a select's do.
 */
export function FilterSelect({ value, counts, onChange }: FilterSelectProps) {
  const [open, setOpen] = useState(false);
  const [highlight, setHighlight] = useState(0);
  const root = useRef<HTMLDivElement>(null);
  const chosen = Math.max(0, FILTERS.findIndex((filter) => filter.key === value));
  const label = (index: number) => {
    const filter = FILTERS[index] ?? FILTERS[0]!;
    return filter.label + " (" + counts[filter.key] + ")";
  };

  // A press anywhere else closes the list.
  useEffect(() => {
    if (!open) return;
    const outside = (event: PointerEvent) => {
      if (!root.current?.contains(event.target as Node)) setOpen(false);
    };
    document.addEventListener("pointerdown", outside);
    return () => document.removeEventListener("pointerdown", outside);
  }, [open]);

  const choose = (index: number) => {
    const filter = FILTERS[index];
    setOpen(false);
    if (filter && filter.key !== value) onChange(filter.key);
  };
  const show = () => {
    setHighlight(chosen);
    setOpen(true);
  };
  const last = FILTERS.length - 1;
  const clamp = (index: number) => Math.min(last, Math.max(0, index));

  function onKeyDown(event: KeyboardEvent) {
    const stop = () => {
      event.preventDefault();
      event.stopPropagation();
    };
    const step = { ArrowDown: 1, ArrowUp: -1 }[event.key];
    if (open) {
      if (step !== undefined) setHighlight((index) => clamp(index + step));
      else if (event.key === "Home") setHighlight(0);
      else if (event.key === "End") setHighlight(last);
      else if (event.key === "Enter" || event.key === " ") choose(highlight);
      else if (event.key === "Escape") setOpen(false);
      else if (event.key === "Tab") return setOpen(false);
      else return;
      stop();
      return;
    }
    if (event.key === "Escape") {
      if (value === "all") return;
      stop();
      onChange("all");
    } else if ((step !== undefined && event.altKey) || event.key === "Enter" || event.key === " ") {
      stop();
      show();
    } else if (step !== undefined) {
      stop();
      choose(clamp(chosen + step));
    } else if (event.key === "Home" || event.key === "End") {
      stop();
      choose(event.key === "Home" ? 0 : last);
    }
  }

  return (
    <div ref={root} class="filter-select">
      <button
        type="button"
        class="filter-input"
        role="combobox"
        aria-label="กรองฟอนต์"
        aria-haspopup="listbox"
        aria-expanded={open}
        aria-controls={LIST_ID}
        aria-activedescendant={open ? `${LIST_ID}-${highlight}` : undefined}
        data-value={value}
        onClick={() => (open ? setOpen(false) : show())}
        onKeyDown={onKeyDown}
      >
        <span class="filter-prefix" aria-hidden="true">
          แสดง :
        </span>
        <span class="filter-value">{label(chosen)}</span>
        <ChevronDownIcon size={16} class="filter-chevron" />
      </button>
      {open && (
        <ul id={LIST_ID} class="filter-options" role="listbox" aria-label="กรองฟอนต์">
          {FILTERS.map(({ key }, index) => (
            <li
              key={key}
              id={`${LIST_ID}-${index}`}
              class={index === highlight ? "filter-option filter-option-highlight" : "filter-option"}
              role="option"
              aria-selected={index === chosen}
              data-key={key}
              onPointerEnter={() => setHighlight(index)}
              onPointerDown={(event) => event.preventDefault()}
              onClick={() => choose(index)}
            >
              {label(index)}
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}
