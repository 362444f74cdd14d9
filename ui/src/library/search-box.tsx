import { useRef } from "preact/hooks";
import { CloseIcon, SearchIcon } from "../common/icons";
import { escapeClears } from "./escape-clears";
import { useSearchShortcut } from "./search-shortcut";

interface SearchBoxProps {
  value: string;
  onChange: (value: string) => void;
  /** The library is on screen: its keyboard shortcut works. */
  active: boolean;
}

export function SearchBox({ value, onChange, active }: SearchBoxProps) {
  const input = useRef<HTMLInputElement>(null);
  useSearchShortcut(input, active);
  const clear = () => {
    onChange("");
    input.current?.focus();
  };
  return (
    <div class="search-box">
      <SearchIcon size={16} class="search-icon" />
      <input
        ref={input}
        class="text-input search-input"
        type="search"
        placeholder="ค้นหาชื่อฟอนต์"
        aria-label="ค้นหาฟอนต์"
        value={value}
        onInput={(event) => onChange(event.currentTarget.value)}
        onKeyDown={(event) => escapeClears(event, value !== "", clear)}
      />
      {value !== "" && (
        <button type="button" class="icon-button input-end-button" aria-label="ล้างคำค้นหา" onClick={clear}>
          <CloseIcon size={16} />
        </button>
      )}
    </div>
  );
}
