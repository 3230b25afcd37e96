// The data layer on a PostgreSQL server over its Unix socket, next to the same work on the
// file, each against its floor: raw libpq on one kept connection for the server, raw sqlite3
// for the file. The generated school is copied into a throwaway cluster first
// (scripts/test-server), or QUILLON_BENCH_SERVER names a server database that holds it.

#include <libpq-fe.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "data/connection.h"
#include "data/engine.h"
#include "data/runquery.h"
#include "data/server.h"
#include "data/transaction.h"
#include "support/raw.h"
#include "support/report.h"
#include "support/school.h"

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

// One engine for the loop; the setting is read by every statement, so it stays put.
class OnServer {
  public:
    explicit OnServer(bool server) { data::SetDatabaseServer(server ? g_server : QString()); }
    ~OnServer() { data::SetDatabaseServer({}); }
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

// Adding a score as the scores screen does: the duplicate check and the append through
// "select * from score_Form", in one write transaction.
void AddScoreProgram(benchmark::State& state, bool server) {
    OnServer engine(server);
    // On the file, the changes its history recorded go with the scores.
    std::optional<bench::HistoryMark> mark;
    if (!server) mark.emplace(g_file);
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

// A cluster of the benchmark's own, holding a copy of the generated school.
QString StartServer(const QString& state) {
    QProcess script;
    script.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    script.start(QStringLiteral(QUILLON_TEST_SERVER_SCRIPT), {QStringLiteral("start"), state});
    if (!script.waitForFinished(120000) || script.exitCode() != 0) return {};
    QFile conninfo(state + QStringLiteral("/conninfo"));
    if (!conninfo.open(QIODevice::ReadOnly)) return {};
    const QString server = QString::fromUtf8(conninfo.readAll()).trimmed();
    QString counts;
    QString error;
    if (!data::CopyFileToServer(g_file, server, {}, counts, error)) {
        std::fprintf(stderr, "cannot copy the school to the server: %s\n", qPrintable(error));
        return {};
    }
    return server;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    g_file = bench::UseGeneratedSchool();
    const QString state = QCoreApplication::applicationDirPath() + QStringLiteral("/bench-server");
    const char* given = std::getenv("QUILLON_BENCH_SERVER");
    g_server = given ? QString::fromUtf8(given) : StartServer(state);
    if (g_server.isEmpty()) return 2;
    g_kept = PQconnectdb(g_server.toUtf8().constData());
    if (PQstatus(g_kept) != CONNECTION_OK) {
        std::fprintf(stderr, "cannot reach the server: %s\n", PQerrorMessage(g_kept));
        return 2;
    }
    Exec("ANALYZE");
    Register("lookup: one keystroke", LookupProgram, LookupServerFloor, LookupFileFloor);
    Register("add: one score", AddScoreProgram, AddScoreServerFloor, nullptr);
    Register("grid: all students", AllStudentsProgram, AllStudentsServerFloor,
             AllStudentsFileFloor);
    const int rc = bench::RunAndReport(argc, argv);
    PQfinish(g_kept);
    data::CloseServerConnections();
    if (!given) {
        QProcess::execute(QStringLiteral(QUILLON_TEST_SERVER_SCRIPT),
                          {QStringLiteral("stop"), state});
    }
    return rc;
}
