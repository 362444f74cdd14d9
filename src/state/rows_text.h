#pragma once

#include "state/snapshot.h"

#include <string>
#include <vector>

namespace gx::state {

/// The rows' JSON text of the last push, kept so the next push writes again only the
/// rows that changed (a heart in a library of thousands changes one).
class RowsText {
public:
    /// The text of `rows`, as rows_json_text writes it.
    [[nodiscard]] const std::string& of(const std::vector<FontEntry>& rows);

private:
    std::vector<FontEntry> rows_;
    std::vector<std::string> row_texts_;
    std::string text_;
    bool written_ = false;
};

} // namespace gx::state
