// What the grid's context menu does: the grid as a spreadsheet file or on paper.
#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <vector>

#include "core/forms/printing.h"
#include "exchange/table.h"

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

// The file name the save dialog proposes: the caption without the characters a file name
// cannot hold, the date, the kind's suffix ("个人信息-查询_20240105.xlsx").
QString ProposedFileName(const QString& caption, const QDate& date, GridFile kind);

// Asks for a file and writes what the grid shows to it, with a progress dialog that can
// cancel a long export. Tells the operator how it ended: the rows written, or the failure;
// a cancelled export says nothing and leaves no file.
void ExportGrid(FlexGrid* grid, GridFile kind);

// What the grid shows as a table to print, under `title`.
PrintTable GridTable(const FlexGrid& grid, const QString& title = {});
// The grid as a document (title: the window's caption) and its print preview; a grid of more
// rows than paper makes sense for is refused with a hint.
PrintDocument GridDocument(const FlexGrid& grid);
void PrintGrid(FlexGrid* grid);

// For tests: while one is alive, the save dialog is not shown; it answers with the file
// given and keeps the file names it was asked to propose.
class SaveFileAnswer {
  public:
    explicit SaveFileAnswer(QString file);
    ~SaveFileAnswer();
    SaveFileAnswer(const SaveFileAnswer&) = delete;
    SaveFileAnswer& operator=(const SaveFileAnswer&) = delete;

    const QStringList& proposed() const { return proposed_; }

  private:
    friend QString AskSaveFile(QWidget*, const QString&, const QString&, const QString&);

    QString file_;
    QStringList proposed_;
    SaveFileAnswer* previous_;
};

// The save dialog, or the test's answer: the file chosen, or an empty text.
QString AskSaveFile(QWidget* parent, const QString& title, const QString& proposed,
                    const QString& filter);

}  // namespace forms
