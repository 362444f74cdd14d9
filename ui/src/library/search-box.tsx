import { useRef } from "preact/hooks";
import { CloseIcon, SearchIcon } from "../common/icons";
import { escapeClears } from "./escape-clears";

interface SearchBoxProps {
  value: string;
  onChange: (value: string) => void;
}

export function SearchBox({ value, onChange }: SearchBoxProps) {
  const input = useRef<HTMLInputElement>(null);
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
