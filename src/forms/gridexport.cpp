/*
 * Turns what a grid shows into a spreadsheet file or a printed table. GridSource settles the shown
 * columns when it is built and then hands the data rows out one by one, forward only, so each pass
 * over the grid needs a source of its own. ExportGrid asks for the file name and reports the
 * outcome, while WriteGrid between them feeds a source to the writer, along with a callback that
 * moves the progress dialog and passes on a cancel. Printing drains a source into a PrintTable
 * instead, which becomes the one table of a document.
 */
#include "forms/gridexport.h"

#include <QDir>
#include <QFileInfo>
#include <QProgressDialog>
#include <optional>

#include "base/text.h"
#include "exchange/csvwriter.h"
#include "exchange/excelwriter.h"
#include "forms/dialogs.h"
#include "forms/grid.h"
#include "forms/gridmodel.h"
#include "forms/messagebox.h"

namespace forms {

namespace {

constexpr auto kExcelDialogTitle = "导出为 Excel 文件";
constexpr auto kCsvDialogTitle = "导出为 CSV 文件";
constexpr auto kExcelFilter = "Excel 文件 (*.xlsx)";
constexpr auto kCsvFilter = "CSV 文件 (*.csv)";
constexpr auto kExporting = "正在导出...";
constexpr auto kCancel = "取消";
constexpr auto kExported = "已导出 %1 行到 %2";
constexpr auto kFileDate = "yyyyMMdd";
// What a window puts between its name and the tab shown ("成绩信息->查 询").
constexpr auto kTabSeparator = "->";
// Below this many rows an export is over before a progress dialog could be read.
constexpr int kRowsWorthProgress = 20000;
constexpr auto kTooManyToPrint =
    "表格有 %1 行，超过了打印的上限 %2 行。请先缩小查询范围，或者导出为 Excel 文件。";
// About 400 pages: beyond that the preview alone holds every page in memory for minutes, and
// nobody reads such a pile of paper.
constexpr int kMostPrintedRows = 20000;

QString Suffix(GridFile kind) {
    return kind == GridFile::Excel ? QStringLiteral(".xlsx") : QStringLiteral(".csv");
}

}  // namespace

// Captions, widths, number flags and cells all follow columns_, so position i means the same grid
// column in each of them. With four columns, of which 1 is hidden and 3 has width 0, columns_ is
// {0, 2}.
GridSource::GridSource(const FlexGrid& grid) : grid_(grid) {
    for (int col = 0; col < grid.cols(); ++col) {
        if (!grid.isColumnHidden(col) && grid.colWidth(col) > 0) columns_.push_back(col);
    }
}

QStringList GridSource::Captions() const {
    QStringList captions;
    for (const int col : columns_) captions << grid_.textMatrix(0, col);
    return captions;
}

std::vector<int> GridSource::WidthsTwips() const {
    std::vector<int> widths;
    for (const int col : columns_) widths.push_back(grid_.colWidth(col));
    return widths;
}

std::vector<bool> GridSource::NumberColumns() const {
    std::vector<bool> numbers;
    for (const int col : columns_) numbers.push_back(grid_.colNumbers(col));
    return numbers;
}

// Counts all data rows, however many NextRow has already handed out; a grid with only its header
// row gives 0.
qint64 GridSource::RowCount() const { return qMax(0, grid_.rows() - 1); }

bool GridSource::NextRow(std::vector<std::string_view>& cells) {
    // The grid is asked afresh for every row: it may have changed while a progress dialog ran.
    if (next_ >= grid_.rows()) return false;
    cells.clear();
    // These are views into the model's own text, not copies: use them before the grid changes.
    for (const int col : columns_) cells.push_back(grid_.gridModel()->utf8(next_, col));
    ++next_;
    return true;
}

QString WindowCaption(const QWidget* widget) {
    // Starts with the widget itself and climbs to the nearest ancestor that has a title; without
    // one, or for a null widget, the result is empty.
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (!w->windowTitle().isEmpty()) return w->windowTitle();
    }
    return {};
}

QString CaptionWithoutTab(const QString& caption) {
    const qsizetype tab = caption.indexOf(QLatin1String(kTabSeparator));
    return tab < 0 ? caption : caption.left(tab);
}

QString ProposedFileName(const QString& caption, const QDate& date, const QString& suffix) {
    QString name;
    for (const QChar c : caption) {
        // Such characters are dropped, not replaced: "A: b/c" on 5 January 2024 with ".csv" gives
        // "Abc_20240105.csv".
        if (c.isSpace() || QStringLiteral("<>:\"/\\|?*").contains(c) || c.unicode() < 0x20)
            continue;
        name += c;
    }
    // If nothing is left of the caption, the name starts with the date, without a stray
    // underscore.
    if (!name.isEmpty()) name += QLatin1Char('_');
    return name + date.toString(base::Text(kFileDate)) + suffix;
}

void ExportGrid(FlexGrid* grid, GridFile kind) {
    const bool excel = kind == GridFile::Excel;
    const QString caption = WindowCaption(grid);
    QString file = AskForFile(grid, FileKind::Export,
                              SaveQuestion(base::Text(excel ? kExcelDialogTitle : kCsvDialogTitle),
                                           ProposedFileName(caption, Today(), Suffix(kind)),
                                           base::Text(excel ? kExcelFilter : kCsvFilter)));
    if (file.isEmpty()) return;
    // Case is ignored, so "a.XLSX" stays as typed, while "a.csv" in an Excel export becomes
    // "a.csv.xlsx".
    if (!file.endsWith(Suffix(kind), Qt::CaseInsensitive)) file += Suffix(kind);
    const qint64 rows = GridSource(*grid).RowCount();
    QString error;
    switch (WriteGrid(grid, file, kind, error)) {
        case exchange::Outcome::Written:
            // The path is filled in last, so a "%1" inside it is not taken for a place still to be
            // filled.
            MsgBox(base::Text(kExported).arg(rows).arg(QDir::toNativeSeparators(file)),
                   base::Text(kHintTitle));
            break;
        case exchange::Outcome::Failed:
            MsgBox(error, base::Text(kWarningTitle), MsgIcon::Warning);
            break;
        case exchange::Outcome::Cancelled:
            break;
    }
}

exchange::Outcome WriteGrid(FlexGrid* grid, const QString& file, GridFile kind, QString& error) {
    GridSource source(*grid);
    const qint64 rows = source.RowCount();
    // Shown at once and window-modal, so that nothing refills the grid while it is written.
    std::optional<QProgressDialog> dialog;
    // Below the limit `dialog` stays empty, and the progress callback then always tells the writer
    // to go on.
    if (rows >= kRowsWorthProgress) {
        dialog.emplace(base::Text(kExporting), base::Text(kCancel), 0, int(rows), grid);
        dialog->setWindowModality(Qt::WindowModal);
        // By default Qt holds the dialog back for a few seconds to see whether the work is long
        // enough.
        dialog->setMinimumDuration(0);
        // Otherwise the dialog would hide once its value reaches the maximum, even if the writer
        // still had work to do after the last row.
        dialog->setAutoClose(false);
        dialog->setObjectName(QStringLiteral("exportProgress"));
        dialog->setValue(0);
        dialog->show();
        WorkDialogShown(*dialog);
    }
    // Holds `dialog` by reference, so it must not be called after this function has returned.
    const exchange::Progress progress = [&dialog](qint64 written) {
        if (!dialog) return true;
        dialog->setValue(int(written));  // a modal dialog lets the cancel button be pressed here
        return !dialog->wasCanceled();
    };
    return kind == GridFile::Excel
               ? exchange::WriteXlsx(file, WindowCaption(grid), source, progress, error)
               : exchange::WriteCsv(file, source, progress, error);
}

PrintTable GridTable(const FlexGrid& grid, const QString& title) {
    GridSource source(grid);
    PrintTable table;
    table.title = title;
    table.captions = source.Captions();
    table.widthsTwips = source.WidthsTwips();
    std::vector<std::string_view> cells;
    while (source.NextRow(cells)) {
        QStringList row;
        // fromUtf8 copies the text, so the finished table no longer depends on the grid.
        for (const std::string_view cell : cells)
            row << QString::fromUtf8(cell.data(), qsizetype(cell.size()));
        table.rows << row;
    }
    return table;
}

PrintDocument GridDocument(const FlexGrid& grid) {
    PrintDocument document(CaptionWithoutTab(WindowCaption(&grid)));
    // The table gets no title of its own, since the document already carries the caption.
    document.addTable(GridTable(grid));
    return document;
}

void PrintGrid(FlexGrid* grid) {
    const int rows = grid->rows() - 1;
    // Checked before GridDocument copies every row: 20000 data rows are still printed, 20001 are
    // refused.
    if (rows > kMostPrintedRows) {
        MsgBox(base::Text(kTooManyToPrint).arg(rows).arg(kMostPrintedRows), base::Text(kHintTitle));
        return;
    }
    PreviewAndPrint(grid, GridDocument(*grid));
}

}  // namespace forms
