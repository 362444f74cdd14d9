#pragma once

#include "platform/row_changes.h"

#include <optional>
#include <string>
#include <string_view>

namespace gx::platform {

/// What the page's current document has had from the bridge, as both desktops' shells
/// keep it: whether it asked for the state yet, and the rows sent to it since. Window's
/// thread only.
class PageDocument {
public:
    /// A new document: it holds no rows and has not asked for the state.
    void start_over();
    /// Every command of the page passes here: with "get_state" the page starts listening.
    void on_command(std::string_view name);
    /// What goes to the page for a snapshot; none before the document asked for the state,
    /// as it is not listening yet and the answer it gets carries the newest state.
    /// A snapshot held back is not counted as sent.
    [[nodiscard]] std::optional<SnapshotToSend> to_send(std::string snapshot_json);

private:
    SentRows rows_sent_;
    bool state_asked_ = false;
};

} // namespace gx::platform
