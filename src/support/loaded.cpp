/*
 * Takes a snapshot of a row as pairs of column position and text, and later compares it with a row
 * read from the table. The factories fill the pairs from given texts, from a whole current row or
 * from one named column, and HeldBy checks just the columns they stored. A row set at its end
 * gives an empty snapshot.
 */
#include "support/loaded.h"

#include "base/text.h"
#include "data/rowset.h"
#include "shared/celltext.h"
#include "shared/dates.h"

namespace screens::support {

namespace {

bool SameValue(const data::Field& field, const QString& loaded) {
    const QString stored = base::TrimBlanks(shared::CellText(field));
    const QString shown = base::TrimBlanks(loaded);
    if (stored == shown) return true;
    // A row this window added shows its dates as they were typed; the table holds yyyy-mm-dd.
    return field.Type() == data::kTypeDate && shared::IsDate(shown) &&
           shared::FormatDate(shown) == stored;
}

}  // namespace

LoadedRow LoadedRow::Texts(const QStringList& texts) {
    LoadedRow row;
    for (int c = 0; c < texts.size(); ++c) row.cells_.emplace_back(c, texts.at(c));
    return row;
}

LoadedRow LoadedRow::Of(data::RowSet& rows) {
    LoadedRow row;
    if (rows.AtEnd()) return row;
    for (int c = 0; c < rows.FieldCount(); ++c)
        row.cells_.emplace_back(c, shared::CellText(rows.Fields(c)));
    return row;
}

LoadedRow LoadedRow::Column(data::RowSet& rows, const QString& name) {
    LoadedRow row;
    if (rows.AtEnd()) return row;
    for (int c = 0; c < rows.FieldCount(); ++c) {
        // The first column whose name matches, letter case aside, is taken; an unknown name leaves
        // the snapshot empty, so HeldBy answers false.
        if (rows.Fields(c).Name().compare(name, Qt::CaseInsensitive) == 0) {
            row.cells_.emplace_back(c, rows.Fields(c).Text());
            break;
        }
    }
    return row;
}

bool LoadedRow::HeldBy(data::RowSet& rows) const {
    if (cells_.empty() || rows.AtEnd()) return false;
    for (const auto& [column, text] : cells_) {
        // The position is tested first, so Fields is not asked for a column the row lacks.
        if (column >= rows.FieldCount() || !SameValue(rows.Fields(column), text)) return false;
    }
    return true;
}

}  // namespace screens::support
