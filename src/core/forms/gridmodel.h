// The table model behind FlexGrid.
#pragma once

#include <QAbstractTableModel>

#include "core/forms/cellstore.h"

namespace forms {

// The grid's texts as a Qt model. Grid row 0 is the header row: it is the horizontal header,
// and grid row r (r >= 1) is model row r - 1. Columns below fixedCols are painted grey.
class FlexGridModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    explicit FlexGridModel(QObject* parent = nullptr);

    // Grid terms: rows() counts the header row.
    int rows() const { return cells_.rows(); }
    int cols() const { return cells_.cols(); }
    void setRows(int rows);
    void setCols(int cols);
    void setFixedCols(int cols);
    int fixedCols() const { return fixedCols_; }

    QString textMatrix(int row, int col) const { return cells_.text(row, col); }
    // The cell's UTF-8 text as stored, for exports: valid until the grid next changes.
    std::string_view utf8(int row, int col) const { return cells_.utf8(row, col); }
    void setTextMatrix(int row, int col, const QString& text);
    void addRow(const QStringList& texts);
    // The same from UTF-8 texts, for long fills: no QString per cell on the way in.
    void addRow(std::span<const std::string_view> texts);
    // Room for rows to come, told before a long fill (CellStore::reserve).
    void reserve(int rows, std::size_t textBytes) { cells_.reserve(rows, textBytes); }
    void clear();

    // Between beginFill() and endFill() rows are added without telling the views row by row;
    // endFill() tells them once.
    void beginFill();
    void endFill();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  private:
    CellStore cells_;
    int fixedCols_ = 1;
    int filling_ = 0;
};

}  // namespace forms
