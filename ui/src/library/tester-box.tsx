import { useRef } from "preact/hooks";
import { CloseIcon } from "../common/icons";
import { escapeClears } from "./escape-clears";

export const TESTER_MAX_LENGTH = 120;

interface TesterBoxProps {
  value: string;
  onType: (value: string) => void;
  onClear: () => void;
}

/** The sample text every preview shows instead of the default sentence. */
export function TesterBox({ value, onType, onClear }: TesterBoxProps) {
  const input = useRef<HTMLInputElement>(null);
  const clear = () => {
    onClear();
    input.current?.focus();
  };
  return (
    <div class="tester-box">
      <input
        ref={input}
        class="text-input tester-input"
        type="text"
        placeholder="พิมพ์ทดสอบตรงนี้"
        aria-label="ข้อความสำหรับดูตัวอย่างฟอนต์"
        maxLength={TESTER_MAX_LENGTH}
        value={value}
        onInput={(event) => onType(event.currentTarget.value.slice(0, TESTER_MAX_LENGTH))}
        onKeyDown={(event) => escapeClears(event, value !== "", clear)}
      />
      {value !== "" && (
        <button type="button" class="icon-button input-end-button" aria-label="ล้างข้อความทดสอบ" onClick={clear}>
          <CloseIcon size={16} />
        </button>
      )}
    </div>
  );
}
