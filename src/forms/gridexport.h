// What the grid's context menu does: the grid as a spreadsheet file or on paper.
#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <vector>

#include "exchange/table.h"
#include "forms/printing.h"

class QWidget;

namespace forms {

class FlexGrid;

// What a grid shows, as a table to write: the header row as the captions, the columns that
// are not hidden, the data rows in their order.
class GridSource : public exchange::TableSource {
  public:
    explicit GridSource(const FlexGrid& grid);

    QStringList Captions() const override;
    std::vector<int> WidthsTwips() const override;
    std::vector<bool> NumberColumns() const override;
    qint64 RowCount() const override;
    bool NextRow(std::vector<std::string_view>& cells) override;

  private:
    const FlexGrid& grid_;
    std::vector<int> columns_;  // the shown columns
    int next_ = 1;
};

enum class GridFile { Excel, Csv };

// The caption of the window the grid stands in.
QString WindowCaption(const QWidget* widget);
// A caption without the mode a tab added to it ("成绩信息->查 询" -> "成绩信息"): the title
// of a page, which says what the records are, not which tab showed them.
QString CaptionWithoutTab(const QString& caption);

// The file name the save dialog proposes: the caption without blanks and the characters a
// file name cannot hold, the date, the suffix ("个人信息-查询_20240105.xlsx"); the same for
// the grids' exports and for printing to a PDF file.
QString ProposedFileName(const QString& caption, const QDate& date, const QString& suffix);

// Asks for a file and writes what the grid shows to it, with a progress dialog that can
// cancel a long export. Tells the operator how it ended: the rows written, or the failure;
// a cancelled export says nothing and leaves no file.
void ExportGrid(FlexGrid* grid, GridFile kind);

// The writing of ExportGrid, for a window that asks for the file and tells the outcome in words
// of its own: what the grid shows into `file` (a workbook's sheet named after the window), with
// the progress dialog of a long export. A failure's words in `error`.
exchange::Outcome WriteGrid(FlexGrid* grid, const QString& file, GridFile kind, QString& error);

// What the grid shows as a table to print, under `title`.
PrintTable GridTable(const FlexGrid& grid, const QString& title = {});
// The grid as a document (title: the window's caption) and its print preview; a grid of more
// rows than paper makes sense for is refused with a hint.
PrintDocument GridDocument(const FlexGrid& grid);
void PrintGrid(FlexGrid* grid);

}  // namespace forms
