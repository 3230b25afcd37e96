// Importing a whole school from CSV files: 50,000 students and 1,000,000 scores through the
// import (file read, every row checked, one transaction, every row's change in the history),
// against the floor of the same rows inserted by raw sqlite3 in one transaction with one
// prepared statement and no history; the dry run of the million scores, and the import's
// reader alone, against a plain read of the same file; and how much the process grows while
// it imports.

#include <csv.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "data/connection.h"
#include "data/runquery.h"
#include "data/schema.h"
#include "data/transaction.h"
#include "exchange/tablereader.h"
#include "imports/importer.h"
#include "shared/passwords.h"
#include "support/memory.h"
#include "support/raw.h"
#include "support/report.h"

namespace {

constexpr int kStudents = 50'000;
constexpr int kPerClass = 250;
constexpr const char* kCourses[] = {"语文", "数学", "英语", "物理", "化学"};
constexpr const char* kPeriods[] = {"2024-1", "2024-2", "2025-1", "2025-2"};
constexpr long long kScores = 1'000'000;  // every student, every period, every course

QTemporaryDir* g_dir = nullptr;
QString g_base;          // the classes, the courses and what each class takes
QString g_withStudents;  // the same with the register imported
QString g_studentsCsv;
QString g_scoresCsv;
int g_run = 0;

void Die(const QString& why) {
    std::fprintf(stderr, "%s\n", qPrintable(why));
    std::exit(2);
}

QByteArray StudentNumber(int i) { return QByteArray::number(2024000000LL + i); }
QByteArray ClassNumber(int i) { return "C" + QByteArray::number(1000 + i / kPerClass); }

// The register's row of student i, as the CSV file and the floor both give it.
void StudentRow(int i, QByteArrayList& row) {
    row = {StudentNumber(i),
           "学生" + QByteArray::number(i % 1000),
           i % 2 ? "男" : "女",
           "2008-0" + QByteArray::number(1 + i % 9) + "-1" + QByteArray::number(i % 10),
           ClassNumber(i),
           "1380000" + QByteArray::number(i % 10000),
           "2024-09-01",
           "安徽省合肥市",
           ""};
}

// Score n: student n / 20, the period and course by the rest.
void ScoreRow(long long n, QByteArrayList& row) {
    const int student = static_cast<int>(n / 20);
    const int rest = static_cast<int>(n % 20);
    row = {kPeriods[rest / 5], ClassNumber(student), StudentNumber(student), kCourses[rest % 5],
           QByteArray::number(60 + n % 41)};
}

void WriteCsv(const QString& path, const QByteArray& header, long long rows,
              void (*make)(long long, QByteArrayList&)) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) Die(QStringLiteral("cannot write ") + path);
    QByteArray out = header + "\r\n";
    QByteArrayList row;
    for (long long n = 0; n < rows; ++n) {
        make(n, row);
        out += row.join(',') + "\r\n";
        if (out.size() > (1 << 20)) {
            file.write(out);
            out.clear();
        }
    }
    file.write(out);
}

void Run(const char* sql, const QStringList& values) {
    QString status;
    data::RunQuery(QString::fromUtf8(sql), values, status);
    if (data::IsFailure(status)) Die(status);
}

// A fresh copy of `file` in a folder of its own, made the program's data folder; an empty
// name when it cannot be made.
QString FreshCopy(const QString& file) {
    const QString folder = g_dir->path() + QStringLiteral("/run%1").arg(++g_run);
    QDir().mkpath(folder + QStringLiteral("/Data"));
    const QString copy = data::DatabaseFileIn(folder);
    if (!QFile::copy(file, copy)) return {};
    QFile::setPermissions(copy, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    data::SetDataFolder(folder);
    return copy;
}

void Prepare() {
    g_dir = new QTemporaryDir;
    g_base = g_dir->path() + QStringLiteral("/base/Data/Status.db");
    QDir().mkpath(g_dir->path() + QStringLiteral("/base/Data"));
    QString error;
    if (!data::CreateDatabase(g_base, QStringLiteral("bench"),
                              shared::HashPassword(QStringLiteral("bench-password")),
                              data::DatabasePassword(), error))
        Die(error);
    data::SetDataFolder(g_dir->path() + QStringLiteral("/base"));
    {
        data::Transaction transaction(data::Transaction::Write);
        for (const char* course : kCourses)
            Run("insert into course_Form values (?,?)", {QString::fromUtf8(course), {}});
        for (int c = 0; c < kStudents / kPerClass; ++c) {
            const QString number = QString::fromLatin1(ClassNumber(c * kPerClass));
            Run("insert into class_Form values (?,?,?,?)",
                {number, QStringLiteral("班"), QStringLiteral("导员"), {}});
            for (const char* course : kCourses)
                Run("insert into class_Cour values (?,?)", {number, QString::fromUtf8(course)});
        }
        QString status;
        if (!transaction.Commit(status)) Die(status);
    }
    data::SettleDatabase();

    g_studentsCsv = g_dir->path() + QStringLiteral("/students.csv");
    g_scoresCsv = g_dir->path() + QStringLiteral("/scores.csv");
    WriteCsv(g_studentsCsv, "学号,姓名,性别,出生日期,学生编号,联系电话,入学日期,家庭住址,备注信息",
             kStudents,
             [](long long n, QByteArrayList& row) { StudentRow(static_cast<int>(n), row); });
    WriteCsv(g_scoresCsv, "考试期号,学生班号,学生编号,考试课程,考试分数", kScores, ScoreRow);

    if (FreshCopy(g_base).isEmpty()) Die(QStringLiteral("cannot copy ") + g_base);
    imports::Options options;
    options.kind = imports::Kind::Students;
    options.mapping =
        imports::GuessMapping(options.kind, {"学号", "姓名", "性别", "出生日期", "学生编号",
                                             "联系电话", "入学日期", "家庭住址", "备注信息"});
    const imports::Report report = imports::ImportFile(g_studentsCsv, QString(), options);
    if (report.added != kStudents) Die(imports::Summary(report));
    data::SettleDatabase();
    g_withStudents = data::DatabaseFile();
}

// The one number `sql` gives on `file`, or -1 when it cannot be read.
qint64 Count(const QString& file, const QByteArray& sql) {
    sqlite3* db = nullptr;
    qint64 count = -1;
    if (sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READONLY, nullptr) ==
        SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, sql.constData(), -1, &stmt, nullptr) == SQLITE_OK &&
            sqlite3_step(stmt) == SQLITE_ROW)
            count = sqlite3_column_int64(stmt, 0);
        sqlite3_finalize(stmt);
    }
    sqlite3_close_v2(db);
    return count;
}

// A fresh copy of `base` and the number of its entries in the history; false, the figure
// given up, when either cannot be had.
bool Fresh(benchmark::State& state, const QString& base, QString& file, qint64& changes) {
    file = FreshCopy(base);
    changes = file.isEmpty() ? -1 : Count(file, "select count(*) from history_Form");
    return bench::Check(state, changes >= 0, QStringLiteral("cannot copy and read ") + base);
}

// The import as the window and the admin tool run it; a dry run checks every row the same
// way and keeps nothing.
void ProgramImport(benchmark::State& state, imports::Kind kind, const QString& base,
                   const QString& csv, long long rows, bool dryRun = false) {
    for (auto _ : state) {
        state.PauseTiming();
        QString file;
        qint64 changes = 0;
        if (!Fresh(state, base, file, changes)) break;
        QList<QStringList> first;
        QString encoding;
        QString error;
        if (!bench::Check(state, imports::FirstRows(csv, QString(), 1, first, encoding, error),
                          error))
            break;
        imports::Options options;
        options.kind = kind;
        options.mapping = imports::GuessMapping(kind, first.value(0));
        options.dryRun = dryRun;
        bench::ResetPeak();
        const double before = bench::ResidentMB();
        state.ResumeTiming();
        const imports::Report report = imports::ImportFile(csv, encoding, options);
        state.PauseTiming();
        const imports::Outcome expected =
            dryRun ? imports::Outcome::DryRun : imports::Outcome::Written;
        if (!bench::Check(state, report.outcome == expected && report.added == rows,
                          imports::Summary(report)))
            break;
        state.counters["peak_growth_MB"] = bench::PeakResidentMB() - before;
        data::SettleDatabase();
        // Every row added is one change in the history, and the import's own entry; a dry
        // run writes none.
        const qint64 written = Count(file, "select count(*) from history_Form") - changes;
        if (!bench::Check(state, written == (dryRun ? 0 : rows + 1),
                          QStringLiteral("the history holds %1 new entries").arg(written)))
            break;
        state.ResumeTiming();
    }
}

// The file's rows through the import's own reader (exchange::OpenTable), every row's cells;
// nothing checked. The number of rows, the header among them, or -1 with `error`.
long long ReaderRead(const QString& csv, QString& error) {
    std::unique_ptr<exchange::TableReader> reader = exchange::OpenTable(csv, QString(), error);
    if (!reader) return -1;
    exchange::ReadRow row;
    long long read = 0;
    qint64 cells = 0;
    while (reader->Next(row)) {
        ++read;
        cells += row.cells.size();
    }
    benchmark::DoNotOptimize(cells);
    error = reader->Error();
    return error.isEmpty() ? read : -1;
}

// A plain read of the file: read a quarter of a megabyte at a time (as the reader reads it),
// cut into rows and cells by libcsv (the reader's parser), every cell's UTF-8 made a text of
// the row's list. No character set guessed, no row checked, nothing looked up.
struct PlainRead {
    QStringList cells;
    long long rows = 0;
    qint64 cellsRead = 0;

    static void Field(void* text, size_t length, void* self) {
        static_cast<PlainRead*>(self)->cells
            << QString::fromUtf8(static_cast<const char*>(text), static_cast<qsizetype>(length));
    }
    static void RowEnd(int, void* self) {
        auto* read = static_cast<PlainRead*>(self);
        ++read->rows;
        read->cellsRead += read->cells.size();
        read->cells.clear();
    }
};

long long RawRead(const QString& csv, QString& error) {
    QFile file(csv);
    csv_parser parser;
    if (!file.open(QIODevice::ReadOnly) || csv_init(&parser, 0) != 0) {
        error = QStringLiteral("cannot read ") + csv;
        return -1;
    }
    PlainRead read;
    QByteArray chunk(256 * 1024, Qt::Uninitialized);
    bool parsed = true;
    qint64 got = 0;
    while (parsed && (got = file.read(chunk.data(), chunk.size())) > 0)
        parsed = csv_parse(&parser, chunk.constData(), static_cast<size_t>(got), PlainRead::Field,
                           PlainRead::RowEnd, &read) == static_cast<size_t>(got);
    csv_fini(&parser, PlainRead::Field, PlainRead::RowEnd, &read);
    csv_free(&parser);
    benchmark::DoNotOptimize(read.cellsRead);
    if (!parsed || got < 0) error = QStringLiteral("cannot parse ") + csv;
    return !parsed || got < 0 ? -1 : read.rows;
}

void FloorRead(benchmark::State& state, long long (*read)(const QString&, QString&),
               const QString& csv, long long rows) {
    for (auto _ : state) {
        QString error;
        const long long got = read(csv, error);
        if (!bench::Check(state, got >= 0, error) ||
            !bench::Check(state, got == rows + 1, QStringLiteral("read %1 rows").arg(got)))
            break;
    }
}

// The least the same rows can cost: one raw connection with the program's durability (WAL,
// synchronous=FULL, temporary data in memory), one transaction, one prepared insert, every
// value bound as text, and no history: the table's history triggers are dropped inside the
// transaction, so that none of the program's own code runs. The table's other triggers (the
// row count, the find's keys) stay: they are part of storing the rows. The engine's words
// when a statement fails, else an empty text.
QString RawInsert(const QString& file, const char* table, int columns, long long rows,
                  void (*make)(long long, QByteArrayList&)) {
    const QByteArray insert = QByteArray("insert into ") + table + " values (?" +
                              QByteArray(",?").repeated(columns - 1) + ")";
    const QByteArray unhistoried = QByteArray("DROP TRIGGER ") + table +
                                   "_history_insert; DROP TRIGGER " + table + "_history_delete;";
    sqlite3* db = nullptr;
    sqlite3_stmt* stmt = nullptr;
    bool done =
        sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) ==
            SQLITE_OK &&
        sqlite3_exec(db, "PRAGMA synchronous=FULL; PRAGMA temp_store=MEMORY; BEGIN IMMEDIATE",
                     nullptr, nullptr, nullptr) == SQLITE_OK &&
        sqlite3_exec(db, unhistoried.constData(), nullptr, nullptr, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(db, insert.constData(), -1, &stmt, nullptr) == SQLITE_OK;
    QByteArrayList row;
    for (long long n = 0; done && n < rows; ++n) {
        make(n, row);
        int marker = 1;
        if (columns > row.size()) {
            const QByteArray key = QByteArray::number(10000000000000LL + n);
            sqlite3_bind_text(stmt, marker++, key.constData(), static_cast<int>(key.size()),
                              SQLITE_TRANSIENT);
        }
        for (const QByteArray& value : row)
            sqlite3_bind_text(stmt, marker++, value.constData(), static_cast<int>(value.size()),
                              SQLITE_TRANSIENT);
        done = sqlite3_step(stmt) == SQLITE_DONE && sqlite3_reset(stmt) == SQLITE_OK;
    }
    sqlite3_finalize(stmt);
    done = done && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    const QString failure = done ? QString() : QString::fromUtf8(sqlite3_errmsg(db));
    sqlite3_close_v2(db);
    return failure;
}

void FloorInsert(benchmark::State& state, const QString& base, const char* table, int columns,
                 long long rows, void (*make)(long long, QByteArrayList&)) {
    const QByteArray counted = QByteArray("select count(*) from ") + table;
    for (auto _ : state) {
        state.PauseTiming();
        QString file;
        qint64 changes = 0;
        if (!Fresh(state, base, file, changes)) break;
        const qint64 stored = Count(file, counted);
        state.ResumeTiming();
        const QString failure = RawInsert(file, table, columns, rows, make);
        state.PauseTiming();
        if (!bench::Check(state, failure.isEmpty(), failure) ||
            !bench::Check(state,
                          stored >= 0 && Count(file, counted) == stored + rows &&
                              Count(file, "select count(*) from history_Form") == changes,
                          QStringLiteral("the floor did not write its rows alone")))
            break;
        state.ResumeTiming();
    }
}

void StudentsProgram(benchmark::State& state) {
    ProgramImport(state, imports::Kind::Students, g_base, g_studentsCsv, kStudents);
}
void StudentsFloor(benchmark::State& state) {
    FloorInsert(state, g_base, "student_Form", 9, kStudents,
                [](long long n, QByteArrayList& row) { StudentRow(static_cast<int>(n), row); });
}
void ScoresProgram(benchmark::State& state) {
    ProgramImport(state, imports::Kind::Scores, g_withStudents, g_scoresCsv, kScores);
}
void ScoresFloor(benchmark::State& state) {
    FloorInsert(state, g_withStudents, "score_Form", 6, kScores, ScoreRow);
}
void ScoresDryRunProgram(benchmark::State& state) {
    ProgramImport(state, imports::Kind::Scores, g_withStudents, g_scoresCsv, kScores, true);
}
void ScoresDryRunFloor(benchmark::State& state) { FloorRead(state, RawRead, g_scoresCsv, kScores); }
void ScoresReaderProgram(benchmark::State& state) {
    FloorRead(state, ReaderRead, g_scoresCsv, kScores);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Quillon"));
    QCoreApplication::setApplicationName(QStringLiteral("Quillon"));
    Prepare();
    const std::pair<const char*, void (*)(benchmark::State&)> figures[] = {
        {"import 50,000 students from CSV/program", StudentsProgram},
        {"import 50,000 students from CSV/floor", StudentsFloor},
        {"import 1,000,000 scores from CSV/program", ScoresProgram},
        {"import 1,000,000 scores from CSV/floor", ScoresFloor},
        {"dry run of 1,000,000 scores from CSV/program", ScoresDryRunProgram},
        {"dry run of 1,000,000 scores from CSV/floor", ScoresDryRunFloor},
        // The reader's share of the dry run: the same floor again.
        {"read 1,000,000 scores from CSV/program", ScoresReaderProgram},
        {"read 1,000,000 scores from CSV/floor", ScoresDryRunFloor},
    };
    for (const auto& [name, figure] : figures) bench::Register(name, figure)->Iterations(1);
    const int rc = bench::RunAndReport(argc, argv);
    delete g_dir;
    return rc;
}
