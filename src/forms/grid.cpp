/*
 * Presents a table model as a grid whose row 0 is the header, so view row r is grid row r + 1
 * throughout. Texts, marks and row counts live in FlexGridModel, while FlexGrid keeps the current
 * row, the widths in twips and the number flags, and reapplies the widths after each model reset.
 * For the editable column, keys pass from keyPressEvent() to edit(), which opens a CellEditing
 * editor; that editor commits its text and has the grid step to the next row. The context menu
 * hands the grid to the export and print functions.
 */
#include "forms/grid.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <QValidator>
#include <cmath>

#include "base/characters.h"
#include "base/text.h"
#include "forms/gridexport.h"
#include "forms/gridmodel.h"
#include "forms/units.h"

namespace forms {

namespace {

constexpr auto kExportExcel = "导出为 Excel 文件...";
constexpr auto kExportCsv = "导出为 CSV 文件...";
constexpr auto kPrint = "打印...";

// The editor takes every text but one with a hidden character, as every entry box does.
class NoHiddenCharacter : public QValidator {
  public:
    using QValidator::QValidator;
    // Invalid makes the line edit refuse the change and keep its former text, so a paste holding
    // one hidden character is refused as a whole.
    State validate(QString& input, int&) const override {
        return base::HoldsNoHiddenCharacter(input) ? Acceptable : Invalid;
    }
};

}  // namespace

// The editor of the grid's editable cells: a line edit over the cell, ended by the keys that
// move down the column as marks are typed off paper.
class CellEditing : public QStyledItemDelegate {
  public:
    explicit CellEditing(FlexGrid* grid) : QStyledItemDelegate(grid), grid_(grid) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        auto* editor =
            qobject_cast<QLineEdit*>(QStyledItemDelegate::createEditor(parent, option, index));
        if (!editor) return nullptr;
        editor->setObjectName(QStringLiteral("cellEditor"));
        editor->setValidator(new NoHiddenCharacter(editor));
        // Grid numbering counts the header, so the model's row 0 is reported as row 1. The lambda
        // copies both numbers and stays tied to the cell it was opened on.
        const int row = index.row() + 1;
        const int col = index.column();
        FlexGrid* grid = grid_;
        // textEdited is raised by the operator's typing but not by setText(), so filling the
        // editor with the cell's text announces nothing.
        QObject::connect(editor, &QLineEdit::textEdited, grid, [grid, row, col](const QString& t) {
            Q_EMIT grid->cellTyping(row, col, t);
        });
        // The grid holds the editor through a QPointer, which becomes null by itself when Qt
        // deletes the editor.
        grid_->editor_ = editor;
        return editor;
    }

  protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        auto* editor = qobject_cast<QWidget*>(object);
        if (editor && event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            int step = 0;
            if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Down) step = 1;
            if (key == Qt::Key_Up) step = -1;
            if (step != 0) {
                // The order matters: the text is committed while the editor still exists, then the
                // editor is closed, and only then does the current cell move. NoHint keeps Qt from
                // choosing a next cell of its own.
                Q_EMIT commitData(editor);
                Q_EMIT closeEditor(editor, QAbstractItemDelegate::NoHint);
                grid_->stepEditRow(step);
                return true;
            }
            if (key == Qt::Key_Escape) {
                // The edit is dropped: whoever followed the typing hears the cell's own text.
                const QModelIndex cell = grid_->currentIndex();
                // The base class closes the editor without committing, so the model still holds
                // the former text that is sent out below.
                const bool handled = QStyledItemDelegate::eventFilter(object, event);
                if (cell.isValid()) {
                    Q_EMIT grid_->cellTyping(cell.row() + 1, cell.column(),
                                             grid_->textMatrix(cell.row() + 1, cell.column()));
                }
                return handled;
            }
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

  private:
    FlexGrid* grid_;
};

FlexGrid::FlexGrid(QWidget* parent) : QTableView(parent), model_(new FlexGridModel(this)) {
    setModel(model_);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Scrolling by whole rows makes the scroll bar's value a row number, which setTopRow() relies
    // on.
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setWordWrap(false);
    // Tab leaves the grid for the next control instead of walking its cells.
    setTabKeyNavigation(false);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    horizontalHeader()->setHighlightSections(false);
    // -1 marks a column whose width was never set and is left to the view.
    colTwips_.assign(model_->cols(), -1);

    // A model reset (new column count, end of a fill) forgets the section sizes.
    connect(model_, &QAbstractItemModel::modelReset, this, &FlexGrid::applyColWidths);
    // The arrow keys move the current row as clicks do, without a click event.
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                if (current.isValid()) row_ = current.row() + 1;
            });
    // Passes the model's edit signal on, so a window needs to connect to the grid only.
    connect(model_, &FlexGridModel::cellEdited, this, &FlexGrid::cellEdited);
    connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        // Set before clicked() goes out, so that a handler reading row() gets the clicked row.
        row_ = index.row() + 1;
        Q_EMIT clicked();
    });
}

int FlexGrid::rows() const { return model_->rows(); }

void FlexGrid::setRows(int rows) {
    model_->setRows(rows);
    // Dropping rows can leave the current row beyond the end: with row 8 current, setRows(4)
    // brings it to 3.
    keepRowInRange();
}

int FlexGrid::cols() const { return model_->cols(); }

void FlexGrid::setCols(int cols) {
    colTwips_.resize(qMax(1, cols), -1);  // before the model's reset reapplies the widths
    colNumbers_.resize(qMax(1, cols), false);
    model_->setCols(cols);
}

// The flags start out empty and grow on demand, so a column beyond them simply shows no numbers.
bool FlexGrid::colNumbers(int col) const {
    return col >= 0 && col < int(colNumbers_.size()) && colNumbers_[std::size_t(col)];
}

void FlexGrid::setColNumbers(int col, bool numbers) {
    if (col < 0) return;
    // A column may be flagged before setCols() creates it; a later setCols() with fewer columns
    // drops the flags beyond the new count.
    if (col >= int(colNumbers_.size())) colNumbers_.resize(std::size_t(col) + 1, false);
    colNumbers_[std::size_t(col)] = numbers;
}

int FlexGrid::fixedCols() const { return model_->fixedCols(); }

void FlexGrid::setFixedCols(int cols) { model_->setFixedCols(cols); }

QString FlexGrid::textMatrix(int row, int col) const { return model_->textMatrix(row, col); }

void FlexGrid::setTextMatrix(int row, int col, const QString& text) {
    model_->setTextMatrix(row, col, text);
}

void FlexGrid::addRow(const QStringList& texts) { model_->addRow(texts); }

void FlexGrid::beginFill() { model_->beginFill(); }

void FlexGrid::endFill() {
    model_->endFill();
    keepRowInRange();
}

void FlexGrid::clear() { model_->clear(); }

int FlexGrid::colWidth(int col) const {
    if (col < 0 || col >= cols()) return 0;
    const int twips = colTwips_[col];
    // A width that was set is returned exactly as given, without the rounding to pixels and back;
    // only a default width is measured from the view.
    return twips >= 0 ? twips : static_cast<int>(std::lround(PixelsToTwips(columnWidth(col))));
}

void FlexGrid::setColWidth(int col, int twips) {
    if (col < 0 || col >= cols()) return;
    // A negative width counts as 0 and hides the column, so a caller cannot bring back the default
    // mark of -1 this way.
    colTwips_[col] = qMax(0, twips);
    applyColWidth(col);
}

void FlexGrid::applyColWidth(int col) {
    const int twips = colTwips_[col];
    // Default columns are left as the view has them.
    if (twips < 0) return;
    setColumnHidden(col, twips == 0);
    if (twips > 0) setColumnWidth(col, Twips(twips));
}

void FlexGrid::applyColWidths() {
    for (int col = 0; col < int(colTwips_.size()); ++col) applyColWidth(col);
}

void FlexGrid::setRow(int row) {
    // Out-of-range rows are pulled in: in a grid of 10 rows, 25 becomes 9 and -3 becomes 0. The
    // value is stored here because selecting a row that is already current raises no
    // currentRowChanged.
    row_ = qBound(0, row, rows() - 1);
    if (row_ == 0) {
        clearSelection();
    } else {
        selectRow(row_ - 1);
    }
}

// rowAt() gives -1 when no row is there, which turns into the promised 0.
int FlexGrid::topRow() const { return rowAt(0) + 1; }

void FlexGrid::setTopRow(int row) {
    if (rows() <= 1) return;
    updateGeometries();  // the scroll range may not know of rows added just now
    // The scroll bar counts from 0 without the header, so grid row 5 at the top is value 4.
    verticalScrollBar()->setValue(qBound(1, row, rows() - 1) - 1);
}

QString FlexGrid::cutOffText(int row, int col) const {
    if (row < 1 || row >= rows() || col < 0 || col >= cols() || isColumnHidden(col)) return {};
    const QString text = textMatrix(row, col);
    // The item delegate keeps this margin on either side of a cell's text.
    const int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
    // With a margin of 3 and a column 60 pixels wide, a text of 55 needs 61 and counts as cut off,
    // while one of 54 just fits.
    return fontMetrics().horizontalAdvance(text) + 2 * margin > columnWidth(col) ? text : QString();
}

bool FlexGrid::viewportEvent(QEvent* event) {
    if (event->type() != QEvent::ToolTip) return QTableView::viewportEvent(event);
    const auto* help = static_cast<QHelpEvent*>(event);
    const QModelIndex index = indexAt(help->pos());
    const QString text = index.isValid() ? cutOffText(index.row() + 1, index.column()) : QString();
    if (text.isEmpty()) {
        // Takes away a tip left from another cell when this one shows its text whole or the
        // pointer is over no cell.
        QToolTip::hideText();
    } else {
        // Passing the cell's rectangle makes the tip go away once the pointer leaves that cell.
        QToolTip::showText(help->globalPos(), text, viewport(), visualRect(index));
    }
    return true;
}

void FlexGrid::contextMenuEvent(QContextMenuEvent* event) {
    // Open, not run: the menu's actions show dialogs of their own, and a test finds the menu
    // and chooses from it as the operator does.
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("gridMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const auto add = [this, menu](const char* caption, const char* name, auto action) {
        QAction* item = menu->addAction(base::Text(caption));
        item->setObjectName(base::Text(name));
        // Queued: the menu closes before a dialog opens.
        connect(item, &QAction::triggered, this, action, Qt::QueuedConnection);
    };
    add(kExportExcel, "exportExcel", [this] { ExportGrid(this, GridFile::Excel); });
    add(kExportCsv, "exportCsv", [this] { ExportGrid(this, GridFile::Csv); });
    add(kPrint, "printGrid", [this] { PrintGrid(this); });
    // From the keyboard, the menu opens at the current row rather than where the mouse is.
    QPoint at = event->globalPos();
    if (event->reason() == QContextMenuEvent::Keyboard) {
        const QModelIndex current = currentIndex();
        const QRect cell = current.isValid() ? visualRect(current) : QRect();
        // Without a current cell the menu opens at the top left corner of the data area.
        at = viewport()->mapToGlobal(cell.isValid() ? cell.center() : QPoint(0, 0));
    }
    menu->popup(at);
    event->accept();
}

// Only lowers the row, and does not touch the view's selection; a grid left with its header alone
// ends at row 0.
void FlexGrid::keepRowInRange() { row_ = qMin(row_, rows() - 1); }

int FlexGrid::editableCol() const { return model_->editableCol(); }

void FlexGrid::setEditableCol(int col) {
    model_->setEditableCol(col);
    if (col < 0) {
        setEditTriggers(QAbstractItemView::NoEditTriggers);
        return;
    }
    // The delegate is created once, owned by the grid, and reused when the column changes. Setting
    // -1 leaves it in place, as switching off the edit triggers is enough to stop editing.
    if (!dynamic_cast<CellEditing*>(itemDelegate())) setItemDelegate(new CellEditing(this));
    setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked |
                    QAbstractItemView::EditKeyPressed);
}

bool FlexGrid::cellMarked(int row, int col) const { return model_->cellMarked(row, col); }

void FlexGrid::setCellMarked(int row, int col, bool marked) {
    model_->setCellMarked(row, col, marked);
}

void FlexGrid::setEditRow(int row) {
    if (row < 1 || row >= rows()) return;
    // Without an editable column the first column serves as the current cell.
    const int col = qMax(0, editableCol());
    setCurrentIndex(model_->index(row - 1, col));
    // Needed when the row was current already, since the view then raises no change of row that
    // would update row_.
    row_ = row;
    scrollTo(currentIndex());
}

void FlexGrid::stepEditRow(int delta) {
    // The view's current cell decides where to step from; row_ stands in when there is none.
    const int from = currentIndex().isValid() ? currentIndex().row() + 1 : row_;
    // The step stops at either end: in a grid of 6 rows, moving down from row 5 stays on 5, and
    // moving up from row 1 stays on 1.
    setEditRow(qBound(1, from + delta, rows() - 1));
}

bool FlexGrid::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
    // Whichever cell of the row is current, typing goes into the row's editable cell.
    const int col = editableCol();
    if (col >= 0 && index.isValid() && index.column() != col) {
        const QModelIndex cell = model_->index(index.row(), col);
        // The current cell moves along with the edit, because Escape in CellEditing looks up the
        // cell to restore through currentIndex().
        setCurrentIndex(cell);
        return QTableView::edit(cell, trigger, event);
    }
    return QTableView::edit(index, trigger, event);
}

void FlexGrid::keyPressEvent(QKeyEvent* event) {
    const int col = editableCol();
    if (col < 0) {
        QTableView::keyPressEvent(event);
        return;
    }
    // Keys sent to the grid while a cell is open belong to the cell's editor.
    if (editor_ && editor_->isVisible()) {
        // The event passes through CellEditing's filter on its way, so Enter, the arrows and
        // Escape act as if pressed in the editor itself. Visibility is checked as well because a
        // closed editor is hidden first and deleted later.
        QCoreApplication::sendEvent(editor_, event);
        return;
    }
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // With no editor open, Enter just moves down a row and leaves the cell's text as it
            // is.
            stepEditRow(1);
            event->accept();
            return;
        // Goes through setData() with the edit role, the model's path for edits, rather than
        // setTextMatrix(), which is for texts set from code.
        case Qt::Key_Delete:
            if (currentIndex().isValid())
                model_->setData(model_->index(currentIndex().row(), col), QString(), Qt::EditRole);
            event->accept();
            return;
        default:
            // Other keys keep the view's handling, where a typed character starts an edit through
            // edit() above.
            QTableView::keyPressEvent(event);
    }
}

}  // namespace forms
