// The data layer on a PostgreSQL server over its Unix socket, next to the same work on the
// file, each against its floor: raw libpq on one kept connection for the server, raw sqlite3
// for the file. The generated school is copied into a throwaway cluster first
// (scripts/test-server), or QUILLON_BENCH_SERVER names a server database that holds it.

#include <libpq-fe.h>
#include <malloc.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

#include "data/connection.h"
#include "data/database.h"
#include "data/engine.h"
#include "data/runquery.h"
#include "data/schema.h"
#include "data/server.h"
#include "data/transaction.h"
#include "forms/cellstore.h"
#include "imports/importer.h"
#include "shared/celltext.h"
#include "shared/passwords.h"
#include "support/memory.h"
#include "support/raw.h"
#include "support/report.h"
#include "support/school.h"
#include "support/server.h"

namespace {

QString g_file;
QString g_server;
PGconn* g_kept = nullptr;  // the floor's connection, opened once

// RunQuery and every column of every row as text, as a grid fill reads it.
long long ProgramRead(const char* sql, const QStringList& values = {}) {
    QString status;
    auto rs = data::RunQuery(QString::fromUtf8(sql), values, status);
    long long rows = 0;
    for (; rs && !rs->AtEnd(); rs->MoveNext(), ++rows)
        for (int c = 0; c < rs->FieldCount(); ++c) benchmark::DoNotOptimize(rs->Fields(c).Text());
    if (rs) rs->Close();
    return rows;
}

// The same statement straight through libpq on the kept connection, every value touched.
long long FloorRead(const char* sql, const QStringList& values = {}) {
    std::vector<QByteArray> texts;
    std::vector<const char*> pointers;
    for (const QString& value : values) texts.push_back(value.toUtf8());
    for (const QByteArray& text : texts) pointers.push_back(text.constData());
    PGresult* result = PQexecParams(g_kept, sql, static_cast<int>(pointers.size()), nullptr,
                                    pointers.data(), nullptr, nullptr, 0);
    size_t bytes = 0;
    const int rows = PQntuples(result);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < PQnfields(result); ++c)
            bytes += static_cast<size_t>(PQgetlength(result, r, c)) +
                     static_cast<size_t>(*PQgetvalue(result, r, c) != 0);
    benchmark::DoNotOptimize(bytes);
    PQclear(result);
    return rows;
}

void Exec(const char* sql) { PQclear(PQexec(g_kept, sql)); }

// One engine for the loop, its database put in place as the program puts its own when it
// starts.
class OnServer {
  public:
    explicit OnServer(bool server) {
        data::SetDatabaseServer(server ? g_server : QString());
        data::UseDatabase(data::ConfiguredDatabase());
    }
    ~OnServer() {
        data::UseDatabase(nullptr);
        data::SetDatabaseServer({});
    }
    OnServer(const OnServer&) = delete;
    OnServer& operator=(const OnServer&) = delete;
};

// A keystroke of the personal lookup: the student, the rewards and the scores.
constexpr const char* kLookup[] = {
    "select * from student_Form where student_NO=?",
    "select * from prize_Stud where prize_Stu=?",
    "select * from score_Form where score_Stu=?",
};
constexpr const char* kLookupServer[] = {
    "select * from student_Form where student_NO=$1",
    "select * from prize_Stud where prize_Stu=$1",
    "select * from score_Form where score_Stu=$1",
};
// The first student of every generated school: one row, its rewards (two at least) and its
// scores (twenty).
const QStringList kStudent{QStringLiteral("2003000001")};
constexpr long long kLookupRows = 1 + 2 + 20;
// The smallest school the benchmarks are run on holds a class of students at least.
constexpr long long kSomeStudents = 250;

void LookupProgram(benchmark::State& state, bool server) {
    OnServer engine(server);
    for (auto _ : state) {
        long long read = 0;
        for (const char* sql : kLookup) read += ProgramRead(sql, kStudent);
        if (!bench::ReadEnough(state, read, kLookupRows)) break;
    }
}

void LookupServerFloor(benchmark::State& state) {
    for (auto _ : state) {
        long long read = 0;
        for (const char* sql : kLookupServer) read += FloorRead(sql, kStudent);
        if (!bench::ReadEnough(state, read, kLookupRows)) break;
    }
}

void LookupFileFloor(benchmark::State& state) {
    for (auto _ : state) {
        long long read = 0;
        for (const char* sql : kLookup) read += bench::RawRead(g_file, sql, kStudent);
        if (!bench::ReadEnough(state, read, kLookupRows)) break;
    }
}

void AllStudentsProgram(benchmark::State& state, bool server) {
    OnServer engine(server);
    for (auto _ : state)
        if (!bench::ReadEnough(state, ProgramRead("select * from student_Form"), kSomeStudents))
            break;
}

void AllStudentsServerFloor(benchmark::State& state) {
    for (auto _ : state)
        if (!bench::ReadEnough(state, FloorRead("select * from student_Form"), kSomeStudents))
            break;
}

void AllStudentsFileFloor(benchmark::State& state) {
    for (auto _ : state)
        if (!bench::ReadEnough(state, bench::RawRead(g_file, "select * from student_Form"),
                               kSomeStudents))
            break;
}

QTemporaryDir& Work() {
    static QTemporaryDir work;
    return work;
}

// A copy of the school of the benchmark's own for the file's writes, made at the first: the
// school that every other benchmark reads stays as it was.
QString OwnSchool() {
    static QString folder;
    if (!folder.isEmpty()) return folder;
    const QString made = Work().path() + QStringLiteral("/school");
    if (!QDir().mkpath(made + QStringLiteral("/Data")) ||
        !bench::CopyDatabase(g_file, data::DatabaseFileIn(made))) {
        std::fprintf(stderr, "cannot copy the school into %s\n", qPrintable(made));
        std::exit(2);
    }
    folder = made;
    return folder;
}

// The data folder for a while, then the one before it again.
class InFolder {
  public:
    explicit InFolder(const QString& folder) : before_(data::DataFolder()) {
        if (!folder.isEmpty()) data::SetDataFolder(folder);
    }
    ~InFolder() { data::SetDataFolder(before_); }
    InFolder(const InFolder&) = delete;
    InFolder& operator=(const InFolder&) = delete;

  private:
    QString before_;
};

// Adding a score as the scores screen does: the duplicate check and the append through
// "select * from score_Form", in one write transaction; on the file into a copy of the
// school of the benchmark's own.
void AddScoreProgram(benchmark::State& state, bool server) {
    const InFolder folder(server ? QString() : OwnSchool());
    OnServer engine(server);
    int n = 0;
    for (auto _ : state) {
        const QString key = QStringLiteral("97%1").arg(n++, 12, 10, QLatin1Char('0'));
        QString status;
        data::Transaction transaction(data::Transaction::Write);
        auto dup = data::RunQuery(
            QStringLiteral("select * from score_Form where score_Per=? and score_Cla=? and "
                           "score_Stu=? and score_Cou=?"),
            {"bench", "20030001", "2003000001", "数据结构"}, status);
        benchmark::DoNotOptimize(dup->AtEnd());
        dup->Close();
        auto rs = data::RunQuery(QStringLiteral("select * from score_Form"), {}, status);
        rs->AddNew();
        const QStringList values{key, "bench", "20030001", "2003000001", "数据结构", "88"};
        for (int i = 0; i < values.size(); ++i) rs->Fields(i).SetValue(values.at(i));
        rs->Update(status);
        rs->Close();
        if (!transaction.Commit(status)) bench::Fail(state, status);
    }
    bench::Check(state, ProgramRead("select * from score_Form where score_Per=?", {"bench"}) == n,
                 QStringLiteral("not every score was added"));
    QString status;
    data::RunQuery(QStringLiteral("delete from score_Form where score_Per=?"), {"bench"}, status);
}

void AddScoreServerFloor(benchmark::State& state) {
    int n = 0;
    for (auto _ : state) {
        const QByteArray key = "96" + QByteArray::number(n++).rightJustified(12, '0');
        Exec("BEGIN ISOLATION LEVEL SERIALIZABLE");
        FloorRead(
            "select * from score_Form where score_Per=$1 and score_Cla=$2 and "
            "score_Stu=$3 and score_Cou=$4",
            {"bench", "20030001", "2003000001", "数据结构"});
        const QByteArray sql = "insert into score_Form values ('" + key +
                               "', 'bench', '20030001', '2003000001', '数据结构', '88')";
        Exec(sql.constData());
        Exec("COMMIT");
    }
    Exec("delete from score_Form where score_Per='bench'");
}

// The same two statements on the kept sqlite3 connection to the benchmark's own school, each
// prepared once, in one write transaction.
void AddScoreFileFloor(benchmark::State& state) {
    const QString file = data::DatabaseFileIn(OwnSchool());
    int n = 0;
    for (auto _ : state) {
        const QString key = QStringLiteral("95%1").arg(n++, 12, 10, QLatin1Char('0'));
        bool ran = bench::RawWrite(file, "BEGIN IMMEDIATE");
        ran = ran && bench::RawRead(file,
                                    "select * from score_Form where score_Per=? and "
                                    "score_Cla=? and score_Stu=? and score_Cou=?",
                                    {"bench", "20030001", "2003000001", "数据结构"}) >= 0;
        ran = ran && bench::RawWrite(file, "insert into score_Form values (?, ?, ?, ?, ?, ?)",
                                     {key, "bench", "20030001", "2003000001", "数据结构", "88"});
        ran = ran && bench::RawWrite(file, "COMMIT");
        if (!bench::Check(state, ran, QStringLiteral("the floor's add failed"))) break;
    }
    bench::Check(state,
                 bench::RawRead(file, "select * from score_Form where score_Per=?", {"bench"}) == n,
                 QStringLiteral("not every score was added"));
    bench::RawWrite(file, "delete from score_Form where score_Per=?", {"bench"});
}

void Register(const char* figure, void (*program)(benchmark::State&, bool),
              void (*serverFloor)(benchmark::State&), void (*fileFloor)(benchmark::State&)) {
    const std::string name(figure);
    bench::Register("server " + name + "/program",
                    [program](benchmark::State& s) { program(s, true); });
    bench::Register("server " + name + "/floor", serverFloor);
    bench::Register("file " + name + "/program",
                    [program](benchmark::State& s) { program(s, false); });
    if (fileFloor) bench::Register("file " + name + "/floor", fileFloor);
}

// --- Every score into a grid's cell store: the row set's bytes handed on as the grids take
// them, against libpq's whole result on the kept connection copied into the same store. The
// peak of the process during each fill is kept beside the time.

constexpr long long kSomeScores = 20 * kSomeStudents;

// The row set's rows into `cells`, as the grids' fill copies them.
long long ProgramFill(const char* sql, forms::CellStore& cells) {
    QString status;
    auto rs = data::RunQuery(QString::fromUtf8(sql), {}, status);
    if (!rs) return 0;
    cells.resize(0, rs->FieldCount());
    cells.reserve(static_cast<int>(rs->RecordCount()), rs->TextBytes());
    long long rows = 0;
    shared::CopyRowsUtf8(*rs, [&](std::span<const std::string_view> texts) {
        cells.appendRow(texts);
        ++rows;
    });
    rs->Close();
    return rows;
}

long long FloorFill(const char* sql, forms::CellStore& cells) {
    PGresult* result = PQexecParams(g_kept, sql, 0, nullptr, nullptr, nullptr, nullptr, 0);
    const int rows = PQntuples(result);
    const int columns = PQnfields(result);
    std::size_t bytes = 0;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            bytes += static_cast<std::size_t>(PQgetlength(result, r, c));
    cells.resize(0, columns);
    cells.reserve(rows, bytes);
    std::vector<std::string_view> row(static_cast<std::size_t>(columns));
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c)
            row[static_cast<std::size_t>(c)] = std::string_view(
                PQgetvalue(result, r, c), static_cast<std::size_t>(PQgetlength(result, r, c)));
        cells.appendRow(row);
    }
    PQclear(result);
    return rows;
}

// One fill per iteration into an empty store, its peak growth as a counter; the store goes
// outside the time.
template <class Fill>
void TimedFills(benchmark::State& state, Fill fill) {
    for (auto _ : state) {
        state.PauseTiming();
        auto cells = std::make_unique<forms::CellStore>();
        // The memory freed by the last fill goes back first, so that the peak's growth is
        // what this fill takes.
        malloc_trim(0);
        bench::ResetPeak();
        const double before = bench::ResidentMB();
        state.ResumeTiming();
        const long long rows = fill(*cells);
        state.PauseTiming();
        state.counters["peak_growth_MB"] = bench::PeakResidentMB() - before;
        cells.reset();
        state.ResumeTiming();
        if (!bench::ReadEnough(state, rows, kSomeScores)) break;
    }
}

void AllScoresProgram(benchmark::State& state, bool server) {
    OnServer engine(server);
    TimedFills(state, [](forms::CellStore& cells) {
        return ProgramFill("select * from score_Form", cells);
    });
}

void AllScoresServerFloor(benchmark::State& state) {
    TimedFills(state, [](forms::CellStore& cells) {
        return FloorFill("select * from score_Form", cells);
    });
}

void AllScoresFileFloor(benchmark::State& state) {
    TimedFills(state, [](forms::CellStore& cells) {
        return bench::RawReadIntoCells(g_file, "select * from score_Form", cells);
    });
}

// --- An import of students on the server against the same import on the file: the dry run
// and the import itself, each into a fresh copy of a school of classes without students. The
// figure's "floor" is the file's import, so its ratio is the server's cost over the file's.

constexpr int kImportStudents = 20'000;
constexpr int kImportPerClass = 250;
constexpr auto kImportTemplate = "quillon_bench_import";

bool g_importsPrepared = false;
QString g_importBase;  // the file: classes, courses and what each class takes
QString g_importCsv;
int g_runs = 0;

void Die(const QString& why) {
    std::fprintf(stderr, "%s\n", qPrintable(why));
    std::exit(2);
}

QString InDatabase(const QString& name) { return g_server + QStringLiteral(" dbname=") + name; }

void ExecOrDie(const QByteArray& sql) {
    PGresult* result = PQexec(g_kept, sql.constData());
    const bool ok = PQresultStatus(result) == PGRES_COMMAND_OK;
    PQclear(result);
    if (!ok) Die(QString::fromUtf8(PQerrorMessage(g_kept)));
}

QByteArray ImportClass(int student) {
    return "C" + QByteArray::number(1000 + student / kImportPerClass);
}

void RunOrDie(const char* sql, const QStringList& values) {
    QString status;
    data::RunQuery(QString::fromUtf8(sql), values, status);
    if (data::IsFailure(status)) Die(status);
}

void PrepareImports() {
    if (g_importsPrepared) return;
    g_importsPrepared = true;
    const QString folder = Work().path() + QStringLiteral("/base");
    QDir().mkpath(folder + QStringLiteral("/Data"));
    g_importBase = data::DatabaseFileIn(folder);
    QString error;
    if (!data::CreateDatabase(g_importBase, QStringLiteral("bench"),
                              shared::HashPassword(QStringLiteral("bench-password")),
                              data::DatabasePassword(), error))
        Die(error);
    const QString school = data::DataFolder();
    data::SetDataFolder(folder);
    {
        data::Transaction transaction(data::Transaction::Write);
        RunOrDie("insert into course_Form values (?,?)", {QStringLiteral("语文"), {}});
        for (int c = 0; c < kImportStudents / kImportPerClass; ++c) {
            const QString number = QString::fromLatin1(ImportClass(c * kImportPerClass));
            RunOrDie("insert into class_Form values (?,?,?,?)",
                     {number, QStringLiteral("班"), QStringLiteral("导员"), {}});
            RunOrDie("insert into class_Cour values (?,?)", {number, QStringLiteral("语文")});
        }
        QString status;
        if (!transaction.Commit(status)) Die(status);
    }
    data::SettleDatabase();
    data::SetDataFolder(school);
    ExecOrDie(QByteArray("CREATE DATABASE ") + kImportTemplate);
    QString counts;
    if (!data::CopyFileToServer(g_importBase, InDatabase(QString::fromLatin1(kImportTemplate)), {},
                                counts, error))
        Die(error);
    data::CloseServerConnections();

    g_importCsv = Work().path() + QStringLiteral("/students.csv");
    QFile csv(g_importCsv);
    if (!csv.open(QIODevice::WriteOnly)) Die(QStringLiteral("cannot write ") + g_importCsv);
    QByteArray out = "学号,姓名,性别,出生日期,学生编号,联系电话,入学日期,家庭住址,备注信息\r\n";
    for (int i = 0; i < kImportStudents; ++i)
        out += QByteArray::number(2099000000LL + i) + ",学生" + QByteArray::number(i % 1000) +
               (i % 2 ? ",男," : ",女,") + "2008-0" + QByteArray::number(1 + i % 9) + "-1" +
               QByteArray::number(i % 10) + "," + ImportClass(i) + ",1380000" +
               QByteArray::number(i % 10000) + ",2024-09-01,安徽省合肥市,\r\n";
    csv.write(out);
}

// A fresh copy of the base for one run: a file in a folder of its own, or a database of the
// cluster made from the base's.
QString FreshImportTarget(bool server) {
    const QString name = QStringLiteral("quillon_bench_run%1").arg(++g_runs);
    if (server) {
        ExecOrDie("CREATE DATABASE " + name.toUtf8() + " TEMPLATE " + kImportTemplate);
        data::SetDatabaseServer(InDatabase(name));
        return name;
    }
    const QString folder = Work().path() + u'/' + name;
    QDir().mkpath(folder + QStringLiteral("/Data"));
    const QString copy = data::DatabaseFileIn(folder);
    if (!QFile::copy(g_importBase, copy)) Die(QStringLiteral("cannot copy ") + g_importBase);
    QFile::setPermissions(copy, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    data::SetDatabaseServer({});
    data::SetDataFolder(folder);
    return folder;
}

void DropImportTarget(bool server, const QString& target, const QString& school) {
    data::SetDatabaseServer({});
    data::CloseServerConnections();
    data::SettleDatabase();
    data::SetDataFolder(school);
    if (server)
        ExecOrDie("DROP DATABASE " + target.toUtf8());
    else
        QDir(target).removeRecursively();
}

void ImportStudents(benchmark::State& state, bool server, bool dryRun) {
    PrepareImports();
    const QString school = data::DataFolder();
    imports::Options options;
    options.kind = imports::Kind::Students;
    options.mapping =
        imports::GuessMapping(options.kind, {"学号", "姓名", "性别", "出生日期", "学生编号",
                                             "联系电话", "入学日期", "家庭住址", "备注信息"});
    options.dryRun = dryRun;
    for (auto _ : state) {
        state.PauseTiming();
        const QString target = FreshImportTarget(server);
        state.ResumeTiming();
        const imports::Report report = imports::ImportFile(g_importCsv, QString(), options);
        state.PauseTiming();
        const bool whole =
            report.rows == kImportStudents && report.refusedCount == 0 &&
            (dryRun ? report.outcome == imports::Outcome::DryRun : report.added == kImportStudents);
        if (!whole) bench::Fail(state, imports::Summary(report));
        if (!dryRun && whole) {
            QString status;
            auto count =
                data::RunQuery(QStringLiteral("select count(*) from student_Form"), {}, status);
            if (!count || count->Fields(0).Text() != QString::number(kImportStudents))
                bench::Fail(state,
                            QStringLiteral("the students imported are not all in the table"));
        }
        DropImportTarget(server, target, school);
        state.ResumeTiming();
        if (!whole) break;
    }
}

void RegisterImport(const char* figure, bool dryRun) {
    const std::string name = std::string("server vs file ") + figure;
    bench::Register(name + "/program", [dryRun](benchmark::State& s) {
        ImportStudents(s, true, dryRun);
    })->Iterations(1);
    bench::Register(name + "/floor", [dryRun](benchmark::State& s) {
        ImportStudents(s, false, dryRun);
    })->Iterations(1);
}

// --- The generated school copied from its file into an empty database of the cluster,
// against pg_restore of the same rows (a dump of a database the copy made) into an empty one.

constexpr auto kPostgresBin = "/usr/lib/postgresql/15/bin/";
QString g_dump;

void CopyIntoFresh(benchmark::State& state, bool restore) {
    if (g_dump.isEmpty()) {
        PrepareImports();
        ExecOrDie("CREATE DATABASE quillon_bench_copied");
        QString counts;
        QString error;
        if (!data::CopyFileToServer(g_file, InDatabase(QStringLiteral("quillon_bench_copied")), {},
                                    counts, error))
            Die(error);
        g_dump = Work().path() + QStringLiteral("/school.dump");
        if (QProcess::execute(QLatin1String(kPostgresBin) + QStringLiteral("pg_dump"),
                              {QStringLiteral("-Fc"), QStringLiteral("-f"), g_dump,
                               InDatabase(QStringLiteral("quillon_bench_copied"))}) != 0)
            Die(QStringLiteral("pg_dump failed"));
        ExecOrDie("DROP DATABASE quillon_bench_copied");
    }
    for (auto _ : state) {
        state.PauseTiming();
        const QString name = QStringLiteral("quillon_bench_copy%1").arg(++g_runs);
        ExecOrDie("CREATE DATABASE " + name.toUtf8());
        state.ResumeTiming();
        bool ok = false;
        QString error;
        if (restore) {
            ok = QProcess::execute(QLatin1String(kPostgresBin) + QStringLiteral("pg_restore"),
                                   {QStringLiteral("-d"), InDatabase(name), g_dump}) == 0;
        } else {
            QString counts;
            ok = data::CopyFileToServer(g_file, InDatabase(name), {}, counts, error);
        }
        state.PauseTiming();
        data::CloseServerConnections();
        ExecOrDie("DROP DATABASE " + name.toUtf8());
        state.ResumeTiming();
        if (!ok) {
            bench::Fail(state, restore ? QStringLiteral("pg_restore failed") : error);
            break;
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    g_file = bench::UseGeneratedSchool();
    const QString state = QCoreApplication::applicationDirPath() + QStringLiteral("/bench-server");
    const char* given = std::getenv("QUILLON_BENCH_SERVER");
    g_server = given ? QString::fromUtf8(given) : bench::StartServerWithSchool(g_file, state);
    if (g_server.isEmpty()) return 2;
    g_kept = PQconnectdb(g_server.toUtf8().constData());
    if (PQstatus(g_kept) != CONNECTION_OK) {
        std::fprintf(stderr, "cannot reach the server: %s\n", PQerrorMessage(g_kept));
        return 2;
    }
    Exec("ANALYZE");
    Register("lookup: one keystroke", LookupProgram, LookupServerFloor, LookupFileFloor);
    Register("add: one score", AddScoreProgram, AddScoreServerFloor, AddScoreFileFloor);
    Register("grid: all students", AllStudentsProgram, AllStudentsServerFloor,
             AllStudentsFileFloor);
    Register("grid: all scores into the cell store", AllScoresProgram, AllScoresServerFloor,
             AllScoresFileFloor);
    RegisterImport("import: 20,000 students, dry run", true);
    RegisterImport("import: 20,000 students", false);
    bench::Register("copy: the school's file into an empty database/program",
                    [](benchmark::State& s) { CopyIntoFresh(s, false); })
        ->Iterations(1);
    bench::Register("copy: the school's file into an empty database/floor",
                    [](benchmark::State& s) { CopyIntoFresh(s, true); })
        ->Iterations(1);
    const int rc = bench::RunAndReport(argc, argv);
    PQfinish(g_kept);
    data::CloseServerConnections();
    if (!given) {
        bench::StopServer(state);
    }
    return rc;
}
