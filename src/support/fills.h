// Grids and lists filled from a row set, the same way on every screen.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <initializer_list>
#include <vector>

#include "data/rowset.h"
#include "forms/combobox.h"
#include "forms/listbox.h"

class QProgressBar;
class QWidget;

namespace forms {
class FlexGrid;
}

namespace screens::support {

// One grid column: its header text (nullptr for none), its width in twips (0 hides it) and
// whether it shows numbers (scores: a workbook export writes them as number cells).
struct GridColumn {
    const char* header;
    int width;
    bool numbers = false;
};

// Gives the grid its columns, header texts and widths and removes every data row.
void PrepareGrid(forms::FlexGrid* grid, std::initializer_list<GridColumn> columns);
// The same for columns known only when the window runs: their header texts, whether each
// shows numbers, and each one's width in twips by its index.
void PrepareGrid(forms::FlexGrid* grid, const QStringList& captions,
                 const std::vector<bool>& numbers, const std::function<int(int col)>& widthOf);

// How a fill lays the row set into the grid.
struct GridFill {
    // Grid column of the row set's first column: 1 on grids whose column 0 stays empty.
    int firstColumn = 0;
    // A panel with a bar shown during the fill. The bar's maximum is the number of rows the
    // grid will end with, header included, and its value stays at 1: it says "busy", not
    // "how far". The grid is hidden meanwhile; both are restored at the end.
    QWidget* progressPanel = nullptr;
    QProgressBar* progressBar = nullptr;
    // The rows that a counting pass found, for the bar's maximum; -1: the row set's count.
    qint64 expectedRows = -1;
};

// Replaces the grid's data rows with every row from the row set's current one, each cell by
// the grid's cell-text rule; a null row set leaves the header alone. The row set is closed.
void FillGrid(forms::FlexGrid* grid, data::RowSet* rows, const GridFill& fill = {});

// Adds the trimmed text of `column` of every row to the end of the list, in order; a null row
// set adds nothing. The row set is closed.
void AddItems(forms::ComboBox* list, data::RowSet* rows, const QString& column);

// Empties the list and adds the trimmed text of `column` of every row, in order; a null row
// set leaves it empty. The row set is closed. `skipEmpty` leaves out rows whose text is empty.
void FillList(forms::ListBox* list, data::RowSet* rows, const QString& column,
              bool skipEmpty = false);
void FillList(forms::ComboBox* list, data::RowSet* rows, const QString& column,
              bool skipEmpty = false);

// The score windows' lists. The periods that stand, in order, the latest chosen (the one an
// office asks about); the classes as "number name", their numbers returned by index.
// PeriodsOf: the periods of the row set's first column, trimmed, the empty ones left out,
// sorted; the row set is closed.
inline constexpr auto kPeriodsOfScores = "select DISTINCT score_Per from score_Form";
inline constexpr auto kAllClasses = "select * from class_Form";
QStringList PeriodsOf(data::RowSet* rows);
void FillPeriods(forms::ComboBox* list, data::RowSet* rows);
QStringList AddClasses(forms::ComboBox* list, data::RowSet* rows);

// The captions of the two lists, and the lists with their labels where the score sheet and
// the statistics place them (cboPeriod and cboClass, atop the window).
inline constexpr auto kPeriodCaption = "考试期号";
inline constexpr auto kClassCaption = "班级";
void PlacePeriodAndClass(QWidget* screen, forms::ComboBox*& period, forms::ComboBox*& classes);

}  // namespace screens::support
