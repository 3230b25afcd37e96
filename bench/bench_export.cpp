// Exporting every score as the grids do: the scores in a grid, written to CSV and to an Excel
// workbook through the exchange writers. The CSV's floor writes the same texts, comma
// separated, with plain buffered writes; the workbook's writes the same cells straight through
// libxlsxwriter in its constant-memory mode.

#include <xlsxwriter.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "data/runquery.h"
#include "exchange/csvwriter.h"
#include "exchange/excelwriter.h"
#include "forms/grid.h"
#include "forms/gridexport.h"
#include "forms/gridmodel.h"
#include "support/memory.h"
#include "support/raw.h"
#include "support/report.h"
#include "support/school.h"

namespace {

forms::FlexGrid* g_grid = nullptr;
QString g_folder;
long long g_scores = 0;  // every score of the school, which each figure writes

// Every score, as the scores screen's grid holds them.
void FillGrid() {
    QString status;
    auto rows = data::RunQuery(QStringLiteral("select * from score_Form"), {}, status);
    g_grid->setCols(rows->FieldCount());
    g_grid->setRows(1);
    for (int c = 0; c < rows->FieldCount(); ++c) {
        g_grid->setTextMatrix(0, c, rows->Fields(c).Name());
        g_grid->setColWidth(c, 1500);
    }
    g_grid->gridModel()->reserve(int(rows->RecordCount()), rows->TextBytes());
    g_grid->beginFill();
    std::vector<std::string_view> cells;
    for (; !rows->AtEnd(); rows->MoveNext()) {
        cells.clear();
        for (int c = 0; c < rows->FieldCount(); ++c) cells.push_back(rows->Fields(c).Utf8());
        g_grid->gridModel()->addRow(cells);
    }
    g_grid->endFill();
    // Counted on their own: a fill that stopped short shows in the figures' check.
    auto counted = data::RunQuery(QStringLiteral("select count(*) from score_Form"), {}, status);
    g_scores = counted && !counted->AtEnd() ? counted->Fields(0).Text().toLongLong() : 0;
}

// Whether the grid holds every score of the school: a figure of fewer rows wrote less.
bool HoldsEveryScore(benchmark::State& state) {
    return bench::ReadEnough(state, g_grid->gridModel()->rows() - 1, g_scores);
}

QString Target(const char* name) { return QDir(g_folder).filePath(QString::fromLatin1(name)); }

// The same texts as the CSV, without quoting, guard or byte order mark, through stdio's
// buffer: the least the export can cost.
void Floor(benchmark::State& state) {
    const QByteArray file = QFile::encodeName(Target("floor.csv"));
    const forms::FlexGridModel* model = g_grid->gridModel();
    if (!HoldsEveryScore(state)) return;
    for (auto _ : state) {
        std::FILE* out = std::fopen(file.constData(), "wb");
        std::vector<char> buffer(1 << 20);
        std::setvbuf(out, buffer.data(), _IOFBF, buffer.size());
        for (int row = 0; row < model->rows(); ++row) {
            for (int col = 0; col < model->cols(); ++col) {
                if (col > 0) std::fputc(',', out);
                const std::string_view text = model->utf8(row, col);
                std::fwrite(text.data(), 1, text.size(), out);
            }
            std::fwrite("\r\n", 1, 2, out);
        }
        std::fclose(out);
    }
    state.counters["rows"] = double(model->rows() - 1);
}

// The same cells as the workbook export: the captions, then every row's texts, the number
// columns' plain numbers as number cells, with no escaping, formats or column widths: the
// least the library itself costs for the cells.
void WorkbookFloor(benchmark::State& state) {
    const QString file = Target("floor.xlsx");
    const QByteArray path = QFile::encodeName(file);
    QByteArray tmpdir = QFile::encodeName(g_folder);
    const forms::FlexGridModel* model = g_grid->gridModel();
    const std::vector<bool> numbers = forms::GridSource(*g_grid).NumberColumns();
    if (!HoldsEveryScore(state)) return;
    long long rows = 0;
    for (auto _ : state) {
        lxw_workbook_options options{};
        options.constant_memory = LXW_TRUE;
        options.tmpdir = tmpdir.data();
        lxw_workbook* book = workbook_new_opt(path.constData(), &options);
        lxw_worksheet* sheet = workbook_add_worksheet(book, "scores");
        std::string text;
        rows = 0;
        for (int row = 0; row < model->rows(); ++row) {
            for (int col = 0; col < model->cols(); ++col) {
                const std::string_view cell = model->utf8(row, col);
                if (cell.empty()) continue;
                text.assign(cell);
                char* end = nullptr;
                const double value = std::strtod(text.c_str(), &end);
                if (row > 0 && std::size_t(col) < numbers.size() && numbers[std::size_t(col)] &&
                    end == text.c_str() + text.size())
                    worksheet_write_number(sheet, lxw_row_t(row), lxw_col_t(col), value, nullptr);
                else
                    worksheet_write_string(sheet, lxw_row_t(row), lxw_col_t(col), text.c_str(),
                                           nullptr);
            }
            ++rows;
        }
        if (workbook_close(book) != LXW_NO_ERROR) bench::Fail(state, QStringLiteral("no workbook"));
    }
    bench::ReadEnough(state, rows - 1, g_scores);
    state.counters["file_MB"] = double(QFileInfo(file).size()) / (1 << 20);
}

void Export(benchmark::State& state, bool excel) {
    const QString file = Target(excel ? "scores.xlsx" : "scores.csv");
    double growth = 0;
    if (!HoldsEveryScore(state)) return;
    for (auto _ : state) {
        const double before = bench::ResidentMB();
        bench::ResetPeak();
        forms::GridSource source(*g_grid);
        QString error;
        const exchange::Outcome outcome =
            excel ? exchange::WriteXlsx(file, QStringLiteral("scores"), source, {}, error)
                  : exchange::WriteCsv(file, source, {}, error);
        if (outcome != exchange::Outcome::Written) bench::Fail(state, error);
        growth = std::max(growth, bench::PeakResidentMB() - before);
    }
    state.counters["peak_growth_MB"] = growth;
    state.counters["file_MB"] = double(QFileInfo(file).size()) / (1 << 20);
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString database = bench::UseGeneratedSchool();
    g_folder = QFileInfo(database).absolutePath() + QStringLiteral("/../export-bench");
    QDir().mkpath(g_folder);
    forms::FlexGrid grid;
    g_grid = &grid;
    FillGrid();
    if (g_scores == 0) {
        std::fprintf(stderr, "the school at %s holds no scores to export\n", qPrintable(database));
        return 2;
    }
    bench::Register("export: all scores to CSV/program",
                    [](benchmark::State& state) { Export(state, false); });
    bench::Register("export: all scores to CSV/floor", Floor);
    bench::Register("export: all scores to xlsx/program", [](benchmark::State& state) {
        Export(state, true);
    })->Iterations(1);
    bench::Register("export: all scores to xlsx/floor", WorkbookFloor)->Iterations(1);
    return bench::RunAndReport(argc, argv);
}
