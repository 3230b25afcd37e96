#include "core/forms/grid.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QHelpEvent>
#include <QMenu>
#include <QScrollBar>
#include <QStyle>
#include <QToolTip>
#include <cmath>

#include "base/text.h"
#include "core/forms/gridexport.h"
#include "core/forms/gridmodel.h"
#include "core/forms/units.h"

namespace forms {

namespace {

constexpr auto kExportExcel = "导出为 Excel 文件...";
constexpr auto kExportCsv = "导出为 CSV 文件...";
constexpr auto kPrint = "打印...";

}  // namespace

FlexGrid::FlexGrid(QWidget* parent) : QTableView(parent), model_(new FlexGridModel(this)) {
    setModel(model_);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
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
    colTwips_.assign(model_->cols(), -1);

    // A model reset (new column count, end of a fill) forgets the section sizes.
    connect(model_, &QAbstractItemModel::modelReset, this, &FlexGrid::applyColWidths);
    // The arrow keys move the current row as clicks do, without a click event.
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                if (current.isValid()) row_ = current.row() + 1;
            });
    connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        row_ = index.row() + 1;
        Q_EMIT clicked();
    });
}

int FlexGrid::rows() const { return model_->rows(); }

void FlexGrid::setRows(int rows) {
    model_->setRows(rows);
    keepRowInRange();
}

int FlexGrid::cols() const { return model_->cols(); }

void FlexGrid::setCols(int cols) {
    colTwips_.resize(qMax(1, cols), -1);  // before the model's reset reapplies the widths
    colNumbers_.resize(qMax(1, cols), false);
    model_->setCols(cols);
}

bool FlexGrid::colNumbers(int col) const {
    return col >= 0 && col < int(colNumbers_.size()) && colNumbers_[std::size_t(col)];
}

void FlexGrid::setColNumbers(int col, bool numbers) {
    if (col < 0) return;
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
    return twips >= 0 ? twips : static_cast<int>(std::lround(PixelsToTwips(columnWidth(col))));
}

void FlexGrid::setColWidth(int col, int twips) {
    if (col < 0 || col >= cols()) return;
    colTwips_[col] = qMax(0, twips);
    applyColWidth(col);
}

void FlexGrid::applyColWidth(int col) {
    const int twips = colTwips_[col];
    if (twips < 0) return;
    setColumnHidden(col, twips == 0);
    if (twips > 0) setColumnWidth(col, Twips(twips));
}

void FlexGrid::applyColWidths() {
    for (int col = 0; col < int(colTwips_.size()); ++col) applyColWidth(col);
}

void FlexGrid::setRow(int row) {
    row_ = qBound(0, row, rows() - 1);
    if (row_ == 0) {
        clearSelection();
    } else {
        selectRow(row_ - 1);
    }
}

int FlexGrid::topRow() const { return rowAt(0) + 1; }

void FlexGrid::setTopRow(int row) {
    if (rows() <= 1) return;
    updateGeometries();  // the scroll range may not know of rows added just now
    verticalScrollBar()->setValue(qBound(1, row, rows() - 1) - 1);
}

QString FlexGrid::cutOffText(int row, int col) const {
    if (row < 1 || row >= rows() || col < 0 || col >= cols() || isColumnHidden(col)) return {};
    const QString text = textMatrix(row, col);
    // The item delegate keeps this margin on either side of a cell's text.
    const int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
    return fontMetrics().horizontalAdvance(text) + 2 * margin > columnWidth(col) ? text : QString();
}

bool FlexGrid::viewportEvent(QEvent* event) {
    if (event->type() != QEvent::ToolTip) return QTableView::viewportEvent(event);
    const auto* help = static_cast<QHelpEvent*>(event);
    const QModelIndex index = indexAt(help->pos());
    const QString text = index.isValid() ? cutOffText(index.row() + 1, index.column()) : QString();
    if (text.isEmpty()) {
        QToolTip::hideText();
    } else {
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
        at = viewport()->mapToGlobal(cell.isValid() ? cell.center() : QPoint(0, 0));
    }
    menu->popup(at);
    event->accept();
}

void FlexGrid::keepRowInRange() { row_ = qMin(row_, rows() - 1); }

}  // namespace forms
