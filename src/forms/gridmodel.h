// The table model behind FlexGrid.
#pragma once

#include <QAbstractTableModel>
#include <QSet>

#include "forms/cellstore.h"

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

    // The one column the operator may type into (-1: none, the grid only shows). A cell the
    // operator typed raises cellEdited(); a text set from code does not.
    int editableCol() const { return editableCol_; }
    void setEditableCol(int col);
    // A cell marked as holding a value that is not accepted: painted in the warning colour
    // until unmarked or until its row goes.
    bool cellMarked(int row, int col) const;
    void setCellMarked(int row, int col, bool marked);

    // Between beginFill() and endFill() rows are added without telling the views row by row;
    // endFill() tells them once.
    void beginFill();
    void endFill();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

  Q_SIGNALS:
    // Grid terms: row 1 is the first data row.
    void cellEdited(int row, int col);

  private:
    static qint64 CellId(int row, int col) { return (qint64(row) << 32) | quint32(col); }

    CellStore cells_;
    int fixedCols_ = 1;
    int filling_ = 0;
    int editableCol_ = -1;
    QSet<qint64> marked_;  // few cells at a time, whatever the number of rows
};

}  // namespace forms
