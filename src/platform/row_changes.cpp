/*
 * Shrinks a snapshot by sending only the rows that changed. The rows are cut out of the JSON text,
 * split into elements and compared byte for byte with the rows sent before; if at most half
 * differ, "null" takes their place and the changes travel separately. SentRows remembers the last
 * rows it was given, so each result has to reach the page, in order, for the next differences to
 * fit.
 */
#include "platform/row_changes.h"

namespace gx::platform {

namespace {
bool is_space(char c)
{
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}
} // namespace

// Finds where each top-level element lies, without checking that the JSON is valid: brackets are
// only counted, not paired by kind. `[1, {"a":2}]` gives offset 1 length 1 and offset 4 length 7.
std::optional<std::vector<ElementSpan>> element_spans(std::string_view text)
{
    std::size_t at = 0;
    auto skip_space = [&] {
        while (at < text.size() && is_space(text[at]))
            ++at;
    };
    skip_space();
    if (at >= text.size() || text[at] != '[')
        return std::nullopt;
    ++at;
    std::vector<ElementSpan> spans;
    std::size_t depth = 0;
    std::size_t start = std::string_view::npos;
    bool in_string = false;
    for (; at < text.size(); ++at) {
        const char c = text[at];
        if (in_string) {
            // The escaped character is skipped, so \" does not end the string.
            if (c == '\\')
                ++at;
            else if (c == '"')
                in_string = false;
            continue;
        }
        if (is_space(c))
            continue;
        if (start == std::string_view::npos) {
            // Only `[]` may close without an element; in `[1,]` the bracket becomes an empty
            // element and is rejected below.
            if (c == ']' && depth == 0 && spans.empty())
                break;
            start = at;
        }
        if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            ++depth;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        } else if ((c == ',' || c == ']') && depth == 0) {
            std::size_t end = at;
            while (end > start && is_space(text[end - 1]))
                --end;
            if (end == start)
                return std::nullopt; // an empty element: not an array the back end wrote
            spans.push_back({start, end - start});
            start = std::string_view::npos;
            if (c == ']')
                break;
        }
    }
    // The text ended before the array was closed.
    if (at >= text.size() || in_string || depth != 0)
        return std::nullopt;
    ++at;
    skip_space();
    if (at != text.size())
        return std::nullopt;
    return spans;
}

// From [1,2,3] to [1,5,3] the result is [[1,5]]: index, then new row. Equal rows give "[]", while
// no value means the whole array has to be sent, as after a change in the number of rows.
std::optional<std::string> SentRows::changes_to(std::string_view rows)
{
    auto spans = element_spans(rows);
    std::optional<std::string> changes;
    if (known_ && spans && spans->size() == spans_.size()) {
        std::string text = "[";
        std::size_t changed = 0;
        for (std::size_t i = 0; i < spans->size(); ++i) {
            auto now = rows.substr((*spans)[i].offset, (*spans)[i].length);
            if (now == std::string_view(text_).substr(spans_[i].offset, spans_[i].length))
                continue;
            text += (changed++ ? ",[" : "[") + std::to_string(i) + "," + std::string(now) + "]";
        }
        // Most rows changed: the whole array is as small and quicker to apply.
        if (changed * 2 <= spans->size())
            changes = text + "]";
    }
    // Stored even when no changes are returned, since the page then gets the whole array. Text and
    // spans are replaced together because the offsets point into this text.
    text_.assign(rows);
    known_ = spans.has_value();
    spans_ = spans ? std::move(*spans) : std::vector<ElementSpan>{};
    return changes;
}

void SentRows::forget()
{
    text_.clear();
    spans_.clear();
    known_ = false;
}

// Relies on "library_loading" following "fonts" directly, with no spaces around the keys;
// otherwise nothing is found and the snapshot goes out whole.
std::optional<RowsSpan> rows_span(std::string_view snapshot_json)
{
    // Quotes inside JSON strings are escaped, so these only match the keys themselves.
    constexpr std::string_view key = R"("fonts":)";
    constexpr std::string_view next = R"(,"library_loading":)";
    auto begin = snapshot_json.find(key);
    if (begin == std::string_view::npos)
        return std::nullopt;
    begin += key.size();
    auto end = snapshot_json.find(next, begin);
    if (end == std::string_view::npos)
        return std::nullopt;
    return RowsSpan{begin, end - begin};
}

SnapshotToSend snapshot_to_send(SentRows& sent, std::string snapshot_json)
{
    SnapshotToSend out{std::move(snapshot_json), {}};
    if (auto rows = rows_span(out.snapshot)) {
        if (auto changes = sent.changes_to(std::string_view(out.snapshot).substr(rows->offset, rows->length))) {
            out.row_changes = std::move(*changes);
            // Done last: it shifts the text that the row offsets refer to.
            out.snapshot.replace(rows->offset, rows->length, "null");
        }
    }
    return out;
}

} // namespace gx::platform
