// quillon-admin report: the statistics of a period and a class's score sheet, to a CSV, Excel or
// PDF file, through the same computation as the windows and the same writers as the grids.

#include "admin_report.h"

#include <QGuiApplication>
#include <QStringList>
#include <cstring>
#include <iostream>
#include <optional>

#include "base/text.h"
#include "exchange/csvwriter.h"
#include "exchange/excelwriter.h"
#include "exchange/table.h"
#include "forms/printing.h"
#include "forms/units.h"
#include "reports/sheet.h"
#include "reports/statistics.h"
#include "terminal.h"

namespace {

using admin::Fail;

constexpr auto kStatsTitle = "成绩统计";
constexpr auto kSheetTitle = "成绩总表";
constexpr auto kPdfTitle = "成绩统计  %1";
constexpr auto kPdfClassTitle = "成绩统计和成绩总表  %1  %2";

// A table of the report in memory, with the columns that hold numbers.
class ReportSource : public exchange::ListSource {
  public:
    ReportSource(QStringList captions, const QList<QStringList>& rows, std::vector<bool> numbers)
        : ListSource(std::move(captions), rows), numbers_(std::move(numbers)) {}
    std::vector<bool> NumberColumns() const override { return numbers_; }

  private:
    std::vector<bool> numbers_;
};

// One table of the report, independent of the output format: all three branches of
// RunReportCommand take theirs from the same list. The CSV branch uses neither title nor numbers,
// the PDF branch uses no numbers.
struct Table {
    QString title;
    QStringList captions;
    QList<QStringList> rows;
    std::vector<bool> numbers;
};

// Ignores case, so MARKS.PDF counts as a PDF. MakeAdminApplication tests the ending the same way,
// and the two must agree: otherwise a PDF would be laid out under an application without the GUI
// part.
bool EndsWith(const QString& file, const char* suffix) {
    return file.endsWith(QLatin1String(suffix), Qt::CaseInsensitive);
}

// The tables one after the other, an empty line between: a CSV file has no sheets.
exchange::Outcome WriteCsvTables(const QString& file, const std::vector<Table>& tables,
                                 QString& error) {
    QList<QStringList> rows;
    for (size_t t = 0; t < tables.size(); ++t) {
        // The first table's captions become the captions of the whole file, so only a later table
        // puts its own among the rows. Tables of 3 and 5 rows give 3 + 2 + 5 = 10 rows here.
        if (t > 0) rows << QStringList{QString()} << tables[t].captions;
        rows << tables[t].rows;
    }
    // Every row as wide as the widest, as a sheet's rows are.
    qsizetype width = 0;
    for (const Table& table : tables) width = std::max(width, table.captions.size());
    // front() needs at least one table; RunReportCommand puts the statistics in before it calls
    // this.
    QStringList captions = tables.front().captions;
    while (captions.size() < width) captions << QString();
    // The separator has one cell until now: with tables of 8 and 12 columns it ends up with 12
    // empty ones.
    for (QStringList& row : rows)
        while (row.size() < width) row << QString();
    exchange::ListSource source(captions, rows);
    return exchange::WriteCsv(file, source, {}, error);
}

}  // namespace

// Looks at the raw arguments, because the kind of application must be settled before the object
// exists. A wrong line is not reported here; that is left to ReadCommandLine.
std::unique_ptr<QCoreApplication> MakeAdminApplication(int& argc, char** argv) {
    bool report = argc > 1 && std::strcmp(argv[1], "report") == 0;
    bool pdf = false;
    // The bound keeps argv[i + 1] inside the array, so a --to in last place is passed over. For
    // "report --period P --to a.pdf" argc is 6, and i = 4 finds the name in argv[5].
    for (int i = 2; report && i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--to") == 0)
            pdf = QString::fromLocal8Bit(argv[i + 1])
                      .endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive);
    if (!pdf) return std::make_unique<QCoreApplication>(argc, argv);
    // Has to be set before the QGuiApplication is constructed, since Qt chooses its platform
    // plugin there.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    auto app = std::make_unique<QGuiApplication>(argc, argv);
    forms::InstallFontSubstitutions();
    return app;
}

// Runs every query and fills the tables before the file name reaches a writer, so a failed query
// returns with the file untouched.
int RunReportCommand(const admin::CommandLine& line) {
    const QString period = line.Value("--period");
    const QString classNo = line.Value("--class");
    const QString file = line.Value("--to");
    const bool csv = EndsWith(file, ".csv");
    const bool xlsx = EndsWith(file, ".xlsx");
    const bool pdf = EndsWith(file, ".pdf");
    if (!csv && !xlsx && !pdf) return Fail(QStringLiteral("--to 要给出 .xlsx、.csv 或 .pdf 文件"));
    if (period.isEmpty()) return Fail(QStringLiteral("要给出 --period 考试期号"));

    // Given to the reader and reported by Fail when a query yields nothing, so it is declared
    // first and outlives the reader.
    QString status;
    const reports::Reader read = reports::QueryReader(status);
    const reports::Marks marks = reports::StoredMarks();
    const auto stats = reports::ScoreStatistics({period, classNo, {}}, marks, read);
    if (!stats) return Fail(status);
    std::vector<Table> tables;
    Table statsTable{
        base::Text(kStatsTitle), reports::StatsCaptions(marks), {}, reports::StatsNumberColumns()};
    for (const reports::StatsRow& row : *stats) statsTable.rows << reports::StatsCells(period, row);
    tables.push_back(std::move(statsTable));
    qsizetype students = 0;
    if (!classNo.isEmpty()) {
        const auto sheet = reports::ScoreSheet({period, classNo}, read);
        if (!sheet) return Fail(status);
        Table sheetTable{base::Text(kSheetTitle),
                         reports::SheetCaptions(*sheet),
                         {},
                         reports::SheetNumberColumns(*sheet)};
        for (const reports::SheetRow& row : sheet->rows)
            sheetTable.rows << reports::SheetCells(row);
        // Taken before the move on the next line, after which the rows of sheetTable can't be
        // relied on.
        students = sheetTable.rows.size();
        tables.push_back(std::move(sheetTable));
    }

    QString error;
    bool written = false;
    if (csv) {
        written = WriteCsvTables(file, tables, error) == exchange::Outcome::Written;
    } else if (xlsx) {
        std::vector<ReportSource> sources;
        // The sheets hold pointers into this vector. With the room reserved, emplace_back doesn't
        // reallocate; otherwise adding the score sheet could move the statistics and leave their
        // pointer dangling.
        sources.reserve(tables.size());
        std::vector<std::pair<QString, exchange::TableSource*>> sheets;
        for (const Table& table : tables) {
            sources.emplace_back(table.captions, table.rows, table.numbers);
            sheets.emplace_back(table.title, &sources.back());
        }
        written = exchange::WriteXlsxSheets(file, sheets, {}, error) == exchange::Outcome::Written;
    } else {
        // The class title fills both places in one call, so a "%2" typed inside the period stays
        // as it is and isn't taken for the place of the class.
        forms::PrintDocument document(classNo.isEmpty()
                                          ? base::Text(kPdfTitle).arg(period)
                                          : base::Text(kPdfClassTitle).arg(period, classNo));
        document.setLandscape(true);
        for (const Table& table : tables)
            document.addTable({table.title, table.captions, {}, table.rows});
        written = forms::WritePdfFile(document, file, error);
    }
    if (!written) return Fail(error);
    std::cout << "已写入 " << file.toStdString() << "：" << (stats->size()) << " 行统计";
    if (!classNo.isEmpty()) std::cout << "，" << students << " 名学生的成绩总表";
    std::cout << "\n";
    return 0;
}
