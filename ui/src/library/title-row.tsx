import { RefreshIcon } from "../common/icons";

interface TitleRowProps {
  countText: string;
  activeCount: number;
  switchOffAllDisabled: boolean;
  refreshDisabled: boolean;
  refreshing: boolean;
  onSwitchOffAll: () => void;
  onRefresh: () => void;
}

export function TitleRow(props: TitleRowProps) {
  return (
    <div class="view-header title-row">
      <h1 id="library-title" class="view-title">
        คลังฟอนต์
      </h1>
      <span class="title-count" role="status">
        {props.countText}
      </span>
      <div class="title-actions">
        {props.activeCount > 0 && (
          <button
            type="button"
            class="button button-secondary"
            disabled={props.switchOffAllDisabled}
            onClick={props.onSwitchOffAll}
          >
            {"ปิดทั้งหมด (" + props.activeCount + ")"}
          </button>
        )}
        <button
          type="button"
          class="button button-secondary refresh-button"
          aria-label="รีเฟรชรายการฟอนต์"
          disabled={props.refreshDisabled}
          onClick={props.onRefresh}
        >
          <RefreshIcon size={18} class={props.refreshing ? "spinning" : undefined} />
          <span aria-hidden="true">รีเฟรช</span>
        </button>
      </div>
    </div>
  );
}
