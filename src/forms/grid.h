// Grid with MSFlexGrid behaviour.
#pragma once

#include <QLineEdit>
#include <QPointer>
#include <QTableView>
#include <vector>

namespace forms {

class FlexGridModel;

// A read-only table of texts. Row 0 is the fixed header row, shown as the column captions;
// rows 1.. are the data rows. Columns below fixedCols() (1 unless set) are painted grey.
//  - setRows(1) keeps the header row and drops every data row; setRows(n) adds empty rows.
//  - A column of width 0 is hidden.
//  - clear() empties every cell, the header included, and keeps the numbers of rows and
//    columns.
//  - row() is the current row: 0 while the grid holds only its header; a click on a data row
//    makes that row current and raises clicked().
//  - Its context menu (right click, the Menu key) exports what it shows to an Excel or CSV
//    file, or prints it (see gridexport.h): every grid of every window has it.
// One column may be made editable (setEditableCol): typing on a row starts the edit of that
// row's cell, replacing its text; Enter and the down arrow end it and move to the next row's
// cell, the up arrow to the one above; Delete empties the cell. Every edit the operator makes
// raises cellEdited(), every keystroke while editing cellTyping(); texts set from code raise
// neither. The edit takes no hidden character (base/characters.h) and checks nothing else: the
// window judges the value and may mark the cell (setCellMarked).
// For a long fill, put addRow() calls between beginFill() and endFill(): the view is told of
// the rows once instead of row by row.
class FlexGrid : public QTableView {
    Q_OBJECT
  public:
    explicit FlexGrid(QWidget* parent = nullptr);

    int rows() const;
    void setRows(int rows);
    int cols() const;
    void setCols(int cols);
    int fixedCols() const;
    void setFixedCols(int cols);

    QString textMatrix(int row, int col) const;
    void setTextMatrix(int row, int col, const QString& text);
    void addRow(const QStringList& texts);
    void beginFill();
    void endFill();
    void clear();

    // Widths in twips; 0 hides the column.
    int colWidth(int col) const;
    void setColWidth(int col, int twips);
    // Whether the column shows numbers (scores), which an export to a workbook writes as
    // number cells; no column does unless set.
    bool colNumbers(int col) const;
    void setColNumbers(int col, bool numbers);

    int row() const { return row_; }
    void setRow(int row);
    // The data row shown at the top, 0 while there is none.
    int topRow() const;
    void setTopRow(int row);

    FlexGridModel* gridModel() const { return model_; }

    int editableCol() const;
    void setEditableCol(int col);  // -1: none
    bool cellMarked(int row, int col) const;
    void setCellMarked(int row, int col, bool marked);
    // Makes `row` current with the editable cell as the current cell.
    void setEditRow(int row);
    // The editor open on a cell, or null.
    QLineEdit* cellEditor() const { return editor_; }

    // The whole text of a data cell that is wider than its column, for its tooltip; empty when
    // the column shows it whole.
    QString cutOffText(int row, int col) const;

  Q_SIGNALS:
    void clicked();
    void cellEdited(int row, int col);
    void cellTyping(int row, int col, const QString& text);

  protected:
    bool viewportEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

  private:
    void applyColWidth(int col);
    void applyColWidths();
    void keepRowInRange();
    void stepEditRow(int delta);
    friend class CellEditing;

    FlexGridModel* model_;
    std::vector<int> colTwips_;  // -1: the default width
    std::vector<bool> colNumbers_;
    int row_ = 0;
    QPointer<QLineEdit> editor_;
};

}  // namespace forms
