import { useCallback, useMemo, useState } from "preact/hooks";
import type { FontEntry, StateSnapshot } from "../snapshot";
import { EmptyList } from "./empty-list";
import { FilterSelect } from "./filter-select";
import { ALL, chooseFilter, filterCounts, shownFonts, type FilterChoice, type FilterKey } from "./font-filter";
import { FontList } from "./font-list";
import { SearchBox } from "./search-box";
import { TesterBox } from "./tester-box";
import { TitleRow } from "./title-row";
import { Toast } from "./toast";
import { UpdateBar } from "./update-bar";
import { useActionRunner } from "./use-action-runner";
import { useDebouncedText } from "./use-debounced-text";
import { useReconnects } from "./use-reconnects";

const TESTER_PAUSE_MS = 500;

interface LibraryViewProps {
  snapshot: StateSnapshot;
  hidden: boolean;
}

function countText(loading: boolean, narrowed: boolean, shown: number, total: number): string {
  if (loading) return "กำลังโหลด…";
  return narrowed ? "แสดง " + shown + " จาก " + total + " ตัว" : total + " ตัว";
}

export function LibraryView({ snapshot, hidden }: LibraryViewProps) {
  const { fonts, library_loading: loading, busy_font: busyFont } = snapshot;
  const tester = useDebouncedText(TESTER_PAUSE_MS);
  const [search, setSearch] = useState("");
  const [filter, setFilter] = useState<FilterChoice>(ALL);
  const runner = useActionRunner();
  const reconnects = useReconnects(snapshot.notice);
  const { run } = runner;

  const shown = useMemo(() => shownFonts(fonts, filter, search), [fonts, filter, search]);
  const counts = useMemo(() => filterCounts(fonts), [fonts]);
  const trimmedSearch = search.trim();
  const listDisabled = runner.bulk || runner.op !== null || busyFont !== null;

  const onFavourite = useCallback(
    (font: FontEntry) => run("set_favourite", { fontId: font.id, on: !font.is_favourite }),
    [run],
  );
  const onSwitch = useCallback(
    (font: FontEntry) => run(font.active ? "deactivate" : "activate", { fontId: font.id }, { bulk: true }),
    [run],
  );
  const chooseKey = (key: FilterKey) => setFilter(chooseFilter(fonts, key));

  return (
    <div class="library-view" hidden={hidden}>
      {snapshot.update_version && !snapshot.update_dismissed && (
        <UpdateBar
          version={snapshot.update_version}
          onDownload={() => run("open_external", { target: "download" })}
          onDismiss={() => run("dismiss_update")}
        />
      )}
      <TitleRow
        countText={countText(loading, filter.key !== "all" || trimmedSearch !== "", shown.length, fonts.length)}
        activeCount={counts.active}
        switchOffAllDisabled={listDisabled}
        refreshDisabled={runner.op !== null || loading}
        refreshing={runner.op === "refresh" || loading}
        onSwitchOffAll={() => run("deactivate_all", {}, { bulk: true })}
        onRefresh={() => run("refresh_library", {}, { op: "refresh" })}
      />
      <div class="toolbar">
        <TesterBox value={tester.input} onType={tester.type} onClear={tester.clear} />
        <SearchBox value={search} onChange={setSearch} active={!hidden} />
        <FilterSelect value={filter.key} counts={counts} onChange={chooseKey} />
      </div>
      {shown.length === 0 && !loading ? (
        <EmptyList search={trimmedSearch} filter={filter.key} />
      ) : (
        <FontList
          fonts={shown}
          labelledBy="library-title"
          busyFont={busyFont}
          disabled={listDisabled}
          testerText={tester.settled}
          reconnects={reconnects}
          roomBelow={snapshot.notice !== null}
          onFavourite={onFavourite}
          onSwitch={onSwitch}
        />
      )}
      <Toast error={runner.error} notice={snapshot.notice} active={!hidden} onDismiss={runner.dismissError} />
    </div>
  );
}
