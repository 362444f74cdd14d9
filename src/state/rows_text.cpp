/*
 * Rewrites the JSON of changed rows and joins it with the kept texts of the others.
 */
#include "state/rows_text.h"

namespace gx::state {

const std::string& RowsText::of(const std::vector<FontEntry>& rows)
{
    // Without `written_`, an empty first list would equal the empty `rows_` and give an empty text
    // instead of "[]".
    if (written_ && rows == rows_)
        return text_;
    // Rows are compared by position, so a changed count rewrites them all.
    const bool same_count = written_ && rows.size() == rows_.size();
    row_texts_.resize(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (!same_count || rows[i] != rows_[i])
            row_texts_[i] = row_json_text(rows[i]);
    text_ = join_rows(row_texts_);
    rows_ = rows;
    written_ = true;
    return text_;
}

} // namespace gx::state
