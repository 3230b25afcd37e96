/*
 * Moves row sets into grids and lists and closes them when done. PrepareGrid has to come before
 * FillGrid, because the copying takes the number of columns from the grid. The list helpers read
 * from the row set's current row to its end, so one row set serves one fill. The class helper also
 * returns the numbers behind its items, which lets a window get from a list position back to a
 * class.
 */
#include "support/fills.h"

#include <QProgressBar>
#include <algorithm>
#include <climits>
#include <string_view>
#include <vector>

#include "base/text.h"
#include "forms/build.h"
#include "forms/grid.h"
#include "forms/gridmodel.h"
#include "forms/panel.h"
#include "shared/celltext.h"

namespace screens::support {

using base::Text;

namespace {

// Negative counts become 0 and counts above INT_MAX become INT_MAX, so the narrowing cast cannot
// wrap.
int ClampToInt(qint64 value) { return static_cast<int>(std::clamp<qint64>(value, 0, INT_MAX)); }

// Copies the rows into the grid as the bytes they are stored in, sized once: a register or a
// million scores fill without a text object per cell.
void CopyRows(forms::FlexGrid* grid, data::RowSet& rows, int firstColumn) {
    forms::FlexGridModel* model = grid->gridModel();
    model->reserve(ClampToInt(rows.RecordCount()), rows.TextBytes());
    const auto cols = static_cast<std::size_t>(grid->cols());
    const auto first = static_cast<std::size_t>(firstColumn);
    // One buffer serves all rows that need shifting, padding or cutting; it holds views, not
    // copies of the texts.
    std::vector<std::string_view> cells(cols);
    shared::CopyRowsUtf8(rows, [&](std::span<const std::string_view> texts) {
        // A row that matches the grid cell for cell is passed straight on, without going through
        // the buffer.
        if (first == 0 && texts.size() == cols) {
            model->addRow(texts);
            return;
        }
        // Cells the row set does not reach stay empty; columns beyond the grid are dropped.
        std::fill(cells.begin(), cells.end(), std::string_view());
        // With first 1, 4 grid columns and a row of 5 texts, texts 0 to 2 land in cells 1 to 3 and
        // the last two are dropped.
        for (std::size_t k = 0; k < texts.size() && first + k < cols; ++k)
            cells[first + k] = texts[k];
        model->addRow(std::span<const std::string_view>(cells));
    });
}

// Written as a template so that list boxes and combo boxes share one loop; it needs only an
// addItem taking a text.
template <class List>
void AddAnyItems(List* list, data::RowSet* rows, const QString& column, bool skipEmpty) {
    if (!rows) return;
    for (; !rows->AtEnd(); rows->MoveNext()) {
        const QString item = rows->Fields(column).Trimmed();
        if (!skipEmpty || !item.isEmpty()) list->addItem(item);
    }
    rows->Close();
}

template <class List>
void FillAnyList(List* list, data::RowSet* rows, const QString& column, bool skipEmpty) {
    list->clear();
    AddAnyItems(list, rows, column, skipEmpty);
}

}  // namespace

void PrepareGrid(forms::FlexGrid* grid, std::initializer_list<GridColumn> columns) {
    grid->setCols(static_cast<int>(columns.size()));
    int col = 0;
    for (const GridColumn& column : columns) {
        grid->setColWidth(col, column.width);
        grid->setColNumbers(col, column.numbers);
        grid->setTextMatrix(0, col, column.header ? Text(column.header) : QString());
        ++col;
    }
    // Row 0 holds the headers, so one row left means no data rows.
    grid->setRows(1);
}

// Numbers needs an entry for each caption, since it is indexed without a check, and widthOf must
// hold a function.
void PrepareGrid(forms::FlexGrid* grid, const QStringList& captions,
                 const std::vector<bool>& numbers, const std::function<int(int col)>& widthOf) {
    grid->setCols(int(captions.size()));
    for (int col = 0; col < int(captions.size()); ++col) {
        grid->setColWidth(col, widthOf(col));
        grid->setColNumbers(col, numbers[size_t(col)]);
        grid->setTextMatrix(0, col, captions.at(col));
    }
    grid->setRows(1);
}

void FillGrid(forms::FlexGrid* grid, data::RowSet* rows, const GridFill& fill) {
    // The progress display needs both the panel and the bar; with either one missing the grid
    // simply fills in view.
    const bool progress = fill.progressPanel && fill.progressBar;
    if (progress) {
        fill.progressBar->setMinimum(0);
        const qint64 found =
            fill.expectedRows >= 0 ? fill.expectedRows : (rows ? rows->RecordCount() : 0);
        // The added 1 is the header row: 300 expected rows give a maximum of 301.
        fill.progressBar->setMaximum(ClampToInt(found + 1));
        fill.progressBar->setVisible(true);
        grid->hide();
    }
    // The old data rows go first, which is why grid->rows() gives the bar its value of 1 below.
    grid->setRows(1);
    if (progress) {
        fill.progressBar->setValue(grid->rows());
        // The panel goes up before the copying starts, as the copying runs within this same call.
        forms::ShowPainted(fill.progressPanel);
    }
    grid->beginFill();
    // A null row set skips only the copying; the fill is still ended and the grid shown again.
    if (rows) CopyRows(grid, *rows, fill.firstColumn);
    grid->endFill();
    if (rows) rows->Close();
    if (progress) {
        grid->show();
        fill.progressPanel->hide();
    }
}

void AddItems(forms::ComboBox* list, data::RowSet* rows, const QString& column) {
    AddAnyItems(list, rows, column, false);
}

void FillList(forms::ListBox* list, data::RowSet* rows, const QString& column, bool skipEmpty) {
    FillAnyList(list, rows, column, skipEmpty);
}

void FillList(forms::ComboBox* list, data::RowSet* rows, const QString& column, bool skipEmpty) {
    FillAnyList(list, rows, column, skipEmpty);
}

QStringList PeriodsOf(data::RowSet* rows) {
    QStringList periods;
    for (; rows && !rows->AtEnd(); rows->MoveNext()) {
        const QString period = rows->Fields(0).Trimmed();
        if (!period.isEmpty()) periods << period;
    }
    if (rows) rows->Close();
    // The order is that of text, not of numbers: "10" would come before "9". The last entry is the
    // latest only while periods are written with equal length.
    periods.sort();
    return periods;
}

void FillPeriods(forms::ComboBox* list, data::RowSet* rows) {
    list->clear();
    const QStringList periods = PeriodsOf(rows);
    for (const QString& period : periods) list->addItem(period);
    // The sorted list ends with the latest period, so three periods select index 2; with none, no
    // index is set.
    if (!periods.isEmpty()) list->setListIndex(int(periods.size()) - 1);
}

void PlacePeriodAndClass(QWidget* screen, forms::ComboBox*& period, forms::ComboBox*& classes) {
    forms::PlainLabel(screen, QStringLiteral("lblPeriod"), Text(kPeriodCaption), 240, 165, 840,
                      255);
    period =
        forms::Place<forms::ComboBox>(screen, QStringLiteral("cboPeriod"), 1080, 120, 1500, 300);
    forms::PlainLabel(screen, QStringLiteral("lblClass"), Text(kClassCaption), 2760, 165, 480, 255);
    classes =
        forms::Place<forms::ComboBox>(screen, QStringLiteral("cboClass"), 3240, 120, 2040, 300);
}

// A number is stored for every item added, even an empty one, so position i in the result matches
// item i only if the list was empty on entry. The caller has to clear it first.
QStringList AddClasses(forms::ComboBox* list, data::RowSet* rows) {
    QStringList numbers;
    for (; rows && !rows->AtEnd(); rows->MoveNext()) {
        const QString number = rows->Fields(QStringLiteral("class_NO")).Trimmed();
        numbers << number;
        list->addItem(number + u' ' + rows->Fields(QStringLiteral("class_Name")).Trimmed());
    }
    if (rows) rows->Close();
    return numbers;
}

}  // namespace screens::support
