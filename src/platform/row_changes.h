#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gx::platform {

/// A snapshot goes to the page without the rows the page already has: only those that
/// changed go beside it, and the page's side of the bridge puts its copy back, so the
/// page always sees whole snapshots. Both desktops' bridges send them this way.

/// Where the value of "fonts" sits in a snapshot's JSON text.
struct RowsSpan {
    std::size_t offset = 0;
    std::size_t length = 0;
};
[[nodiscard]] std::optional<RowsSpan> rows_span(std::string_view snapshot_json);

/// Where each element of a JSON array's text lies: offset and length within the text.
struct ElementSpan {
    std::size_t offset = 0;
    std::size_t length = 0;
    friend bool operator==(const ElementSpan&, const ElementSpan&) = default;
};

/// The spans of the top-level elements of `array_text`, a JSON array as the back end
/// writes it; none when the text is not one (the rows then simply go whole).
[[nodiscard]] std::optional<std::vector<ElementSpan>> element_spans(std::string_view array_text);

/// The rows of a snapshot last sent to the page, kept to send only what changes next.
class SentRows {
public:
    /// The changes from the rows last sent to `rows` (a JSON array's text) as the JSON text
    /// [[index, row], ...]: "[]" for the same rows; none when they must go whole (nothing
    /// sent yet, another count of rows, or most of them changed). `rows` is remembered.
    [[nodiscard]] std::optional<std::string> changes_to(std::string_view rows);
    void forget();

private:
    std::string text_;
    std::vector<ElementSpan> spans_;
    bool known_ = false;
};

/// A snapshot as it goes to the page: whole, with `row_changes` empty; or with "fonts"
/// null and `row_changes` the JSON text [[index, row], ...] of the rows that changed.
struct SnapshotToSend {
    std::string snapshot;
    std::string row_changes;
};
[[nodiscard]] SnapshotToSend snapshot_to_send(SentRows& sent, std::string snapshot_json);

} // namespace gx::platform
