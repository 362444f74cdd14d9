/*
 * Holds snapshots back until the current document has asked for the state, then has their rows
 * compared with those it already received.
 */
#include "platform/page_document.h"

#include <utility>

namespace gx::platform {

void PageDocument::start_over()
{
    // Otherwise the new document could get differences to rows it never had.
    rows_sent_.forget();
    state_asked_ = false;
}

void PageDocument::on_command(std::string_view name)
{
    if (name == "get_state")
        state_asked_ = true;
}

std::optional<SnapshotToSend> PageDocument::to_send(std::string snapshot_json)
{
    if (!state_asked_)
        return std::nullopt;
    return snapshot_to_send(rows_sent_, std::move(snapshot_json));
}

} // namespace gx::platform
