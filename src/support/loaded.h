// What a window showed of a row when the operator loaded it, kept until the modify that rests
// on it: the modify writes only while the table's row still holds it (Screen::ModifyRows), so
// that a change another desk saved after the load is not overwritten by the values this
// window still shows.
#pragma once

#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

namespace data {
class RowSet;
}

namespace screens::support {

class LoadedRow {
  public:
    // Nothing loaded: no row holds it, so a modify resting on it writes nothing.
    LoadedRow() = default;

    // The texts a window shows of a row, column c of the table holding texts[c]: a grid row,
    // or the boxes a grid row was copied into.
    static LoadedRow Texts(const QStringList& texts);
    // The current row of `rows`, every column in the text a grid cell or a box gets of it.
    static LoadedRow Of(data::RowSet& rows);
    // One column of the current row of `rows` only, for a value no box shows (the stored
    // form of a password).
    static LoadedRow Column(data::RowSet& rows, const QString& name);

    bool IsEmpty() const { return cells_.empty(); }

    // Whether the current row of `rows` (the same table's columns in their order) still holds
    // every loaded text. Blanks around a text do not count, since the boxes trim what they
    // store; a date counts by the day it names, written in any form the date test accepts;
    // anything else must be the same text, letter case included.
    bool HeldBy(data::RowSet& rows) const;

  private:
    std::vector<std::pair<int, QString>> cells_;  // column position, loaded text
};

}  // namespace screens::support
