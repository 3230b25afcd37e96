#pragma once

#include <QString>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "data/rowset.h"

namespace shared {

// The text a grid shows for a row-set value: a date column as yyyy-mm-dd, a missing value as
// the empty text, anything else as its text.
QString CellText(const data::Field& field);

// The same text as UTF-8, for copying many rows: the row set's own bytes, without a copy,
// unless a date must be rewritten, which is then written into `scratch`. The view is valid
// until the row set moves or `scratch` changes.
std::string_view CellUtf8(const data::Field& field, std::string& scratch);

// Hands every row from the current one to the end to `addRow`, as the UTF-8 texts of its
// cells by the rule above (a span, valid during the call only), and leaves the row set at
// its end.
template <class AddRow>
void CopyRowsUtf8(data::RowSet& rows, AddRow&& addRow) {
    const auto columns = static_cast<std::size_t>(rows.FieldCount());
    std::vector<std::string_view> cells(columns);
    std::vector<std::string> scratch(columns);
    for (; !rows.AtEnd(); rows.MoveNext()) {
        for (std::size_t c = 0; c < columns; ++c)
            cells[c] = CellUtf8(rows.Fields(static_cast<int>(c)), scratch[c]);
        addRow(std::span<const std::string_view>(cells));
    }
}

}  // namespace shared
