/*
 * Stores the grid's texts and serves them to Qt views, converting between grid rows, where 0 is
 * the header, and model rows, which are one lower. Outside a fill, each change of text or size is
 * announced by the signal or begin/end pair that fits it. During a fill one model reset spans
 * everything, so those changes go straight to the store. Marks are kept apart from the texts,
 * keyed by grid row and column, and therefore have to be dropped separately when rows go or the
 * grid is cleared.
 */
#include "forms/gridmodel.h"

#include <QBrush>
#include <QGuiApplication>
#include <QPalette>

namespace forms {

FlexGridModel::FlexGridModel(QObject* parent) : QAbstractTableModel(parent) {
    // An MSFlexGrid starts with two rows and two columns, the first of each fixed.
    cells_.resize(2, 2);
}

void FlexGridModel::setRows(int rows) {
    rows = qMax(1, rows);  // the header row always stays
    const int before = cells_.rows();
    if (rows == before) return;
    // Marks of rows about to go are dropped first, or rows added later under the same numbers
    // would turn up marked.
    for (auto it = marked_.begin(); it != marked_.end();) {
        // The row is in the upper 32 bits of the id: a mark in row 5 shifts back to 5 and goes
        // when `rows` is 5 or less. erase() already returns the next position.
        it = int(*it >> 32) >= rows ? marked_.erase(it) : std::next(it);
    }
    // The reset opened by beginFill() is still running, so no other begin/end pair may start here.
    if (filling_) {
        cells_.resize(rows, cells_.cols());
    } else if (rows == 1) {
        // Every data row goes: one reset lets the views drop them all at once, where a
        // removal makes them walk and shift a million rows before a new fill.
        beginResetModel();
        cells_.resize(rows, cells_.cols());
        endResetModel();
    } else if (rows > before) {
        // Model rows, both ends included: growing from 3 to 5 grid rows inserts model rows 2 to 3.
        beginInsertRows(QModelIndex(), before - 1, rows - 2);
        cells_.resize(rows, cells_.cols());
        endInsertRows();
    } else {
        // The reverse: shrinking from 5 to 3 grid rows removes model rows 2 to 3.
        beginRemoveRows(QModelIndex(), rows - 1, before - 2);
        cells_.resize(rows, cells_.cols());
        endRemoveRows();
    }
}

void FlexGridModel::setCols(int cols) {
    cols = qMax(1, cols);
    if (cols == cells_.cols()) return;
    if (!filling_) beginResetModel();
    cells_.resize(cells_.rows(), cols);
    if (!filling_) endResetModel();
}

void FlexGridModel::setFixedCols(int cols) {
    fixedCols_ = qMax(0, cols);
    // With only the header row there is no cell for index(0, 0) to name, hence the row check.
    if (!filling_ && rowCount() > 0) {
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1),
                           {Qt::BackgroundRole});
    }
}

void FlexGridModel::setTextMatrix(int row, int col, const QString& text) {
    // A cell outside the grid is ignored; setting a text never enlarges the grid.
    if (row < 0 || row >= rows() || col < 0 || col >= cols()) return;
    cells_.setText(row, col, text);
    if (filling_) return;
    if (row == 0) {
        Q_EMIT headerDataChanged(Qt::Horizontal, col, col);
    } else {
        const QModelIndex cell = index(row - 1, col);
        Q_EMIT dataChanged(cell, cell, {Qt::DisplayRole});
    }
}

void FlexGridModel::addRow(const QStringList& texts) {
    if (filling_) {
        cells_.appendRow(texts);
        return;
    }
    // rowCount() leaves out the header, so it is the new row's model number: with 3 grid rows,
    // model row 2, which is grid row 3.
    const int row = rowCount();
    beginInsertRows(QModelIndex(), row, row);
    cells_.appendRow(texts);
    endInsertRows();
}

void FlexGridModel::addRow(std::span<const std::string_view> texts) {
    if (filling_) {
        cells_.appendRow(texts);
        return;
    }
    const int row = rowCount();
    beginInsertRows(QModelIndex(), row, row);
    cells_.appendRow(texts);
    endInsertRows();
}

void FlexGridModel::clear() {
    cells_.clearTexts();
    marked_.clear();
    if (filling_) return;
    Q_EMIT headerDataChanged(Qt::Horizontal, 0, cols() - 1);
    if (rowCount() > 0) {
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1),
                           {Qt::DisplayRole});
    }
}

void FlexGridModel::beginFill() {
    // Fills may nest: only the outermost beginFill() opens the reset, and only its matching
    // endFill() closes it.
    if (filling_++ == 0) beginResetModel();
}

void FlexGridModel::endFill() {
    // An endFill() without an open fill does nothing.
    if (filling_ > 0 && --filling_ == 0) endResetModel();
}

void FlexGridModel::setEditableCol(int col) { editableCol_ = col; }

bool FlexGridModel::cellMarked(int row, int col) const {
    return marked_.contains(CellId(row, col));
}

void FlexGridModel::setCellMarked(int row, int col, bool marked) {
    // Row 0 is refused too: a mark colours data cells, not the header.
    if (row < 1 || row >= rows() || col < 0 || col >= cols()) return;
    if (marked == marked_.contains(CellId(row, col))) return;
    if (marked) {
        marked_.insert(CellId(row, col));
    } else {
        marked_.remove(CellId(row, col));
    }
    const QModelIndex cell = index(row - 1, col);
    Q_EMIT dataChanged(cell, cell, {Qt::BackgroundRole});
}

Qt::ItemFlags FlexGridModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    // With editableCol_ at -1 no valid index matches, so nothing can be edited.
    if (index.isValid() && index.column() == editableCol_) flags |= Qt::ItemIsEditable;
    return flags;
}

bool FlexGridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || role != Qt::EditRole || index.column() != editableCol_) return false;
    const int row = index.row() + 1;
    // The text is stored before cellEdited() goes out, so a handler that reads the cell finds the
    // new value.
    setTextMatrix(row, index.column(), value.toString());
    Q_EMIT cellEdited(row, index.column());
    return true;
}

int FlexGridModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : cells_.rows() - 1;
}

int FlexGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : cells_.cols();
}

QVariant FlexGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return QVariant();
    switch (role) {
        case Qt::DisplayRole:
        // The editor opens with the same text the cell shows.
        case Qt::EditRole:
            return cells_.text(index.row() + 1, index.column());
        case Qt::BackgroundRole:
            // Tested before the fixed columns, so a marked cell there shows the warning colour
            // instead of grey.
            if (!marked_.isEmpty() && marked_.contains(CellId(index.row() + 1, index.column())))
                return QBrush(QColor(0xFF, 0xC0, 0xC0));
            if (index.column() < fixedCols_) {
                return QGuiApplication::palette().brush(QPalette::Button);
            }
            return QVariant();
        default:
            return QVariant();
    }
}

QVariant FlexGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return QVariant();
    return cells_.text(0, section);
}

}  // namespace forms
