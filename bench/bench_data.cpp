// The data layer against the raw floor, on the generated school.

#include <sqlite3.h>

#include <QCoreApplication>

#include "data/runquery.h"
#include "shared/passwords.h"
#include "support/raw.h"
#include "support/report.h"
#include "support/school.h"

namespace {

QString g_file;

// RunQuery and reading every column of every row as text, as a grid fill does.
long long ProgramRead(const char* sql, const QStringList& values = {}) {
    QString status;
    auto rs = data::RunQuery(QString::fromUtf8(sql), values, status);
    long long rows = 0;
    for (; rs && !rs->AtEnd(); rs->MoveNext(), ++rows)
        for (int c = 0; c < rs->FieldCount(); ++c) benchmark::DoNotOptimize(rs->Fields(c).Text());
    if (rs) rs->Close();
    return rows;
}

struct Statement {
    const char* figure;
    const char* sql;
    QStringList values;
    long long least;  // the rows it must read
};

// Keys that stand in every generated school: its first class (250 students) and its first
// student (two rewards at least, twenty scores).
const Statement kStatements[] = {
    {"statement: all users", "select * from user_Form", {}, 1},
    {"statement: all classes", "select * from class_Form", {}, 1},
    {"statement: all courses", "select * from course_Form", {}, 20},
    {"lookup: class number", "select * from class_Form where class_NO=?", {"20030001"}, 1},
    {"lookup: student number", "select * from student_Form where student_NO=?", {"2003000001"}, 1},
    {"lookup: course note", "select * from course_Form where course_Name=?", {"数据结构"}, 1},
    {"lookup: student prizes", "select * from prize_Stud where prize_Stu=?", {"2003000001"}, 2},
    {"lookup: student scores", "select * from score_Form where score_Stu=?", {"2003000001"}, 20},
    {"query: students of a class",
     "select * from student_Form where student_Cla=?",
     {"20030001"},
     250},
};

void RegisterStatement(const Statement& s) {
    benchmark::RegisterBenchmark((std::string(s.figure) + "/program").c_str(), [s](benchmark::State&
                                                                                       state) {
        for (auto _ : state)
            if (!bench::ReadEnough(state, ProgramRead(s.sql, s.values), s.least)) break;
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((std::string(s.figure) + "/floor").c_str(), [s](benchmark::State&
                                                                                     state) {
        for (auto _ : state)
            if (!bench::ReadEnough(state, bench::RawRead(g_file, s.sql, s.values), s.least)) break;
    })->Unit(benchmark::kMillisecond);
}

// A query screen reads its statement twice: once to count, once to fill.
void RegisterTwoPass(const char* figure, const char* sql, QStringList values, long long least) {
    benchmark::RegisterBenchmark((std::string(figure) + "/program").c_str(), [=](benchmark::State&
                                                                                     state) {
        for (auto _ : state) {
            const long long read = ProgramRead(sql, values) + ProgramRead(sql, values);
            if (!bench::ReadEnough(state, read, 2 * least)) break;
        }
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((std::string(figure) + "/floor").c_str(), [=](benchmark::State&
                                                                                   state) {
        for (auto _ : state) {
            const long long read =
                bench::RawRead(g_file, sql, values) + bench::RawRead(g_file, sql, values);
            if (!bench::ReadEnough(state, read, 2 * least)) break;
        }
    })->Unit(benchmark::kMillisecond);
}

void RemoveBenchScores() {
    QString status;
    data::RunQuery(QStringLiteral("delete from score_Form where score_Per=?"), {"bench"}, status);
}

// Adding one score: the duplicate test, then the append through "select * from score_Form".
void AddScoreProgram(benchmark::State& state) {
    int n = 0;
    for (auto _ : state) {
        const QString key = QStringLiteral("99%1").arg(n++, 12, 10, QLatin1Char('0'));
        QString status;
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
    }
    RemoveBenchScores();  // after the timed loop
}

void AddScoreFloor(benchmark::State& state) {
    int n = 0;
    for (auto _ : state) {
        const QString key = QStringLiteral("98%1").arg(n++, 12, 10, QLatin1Char('0'));
        bench::RawRead(g_file,
                       "select * from score_Form where score_Per=? and score_Cla=? and "
                       "score_Stu=? and score_Cou=?",
                       {"bench", "20030001", "2003000001", "数据结构"});
        sqlite3* db = nullptr;
        sqlite3_open_v2(g_file.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_exec(db, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
        const QByteArray sql = "insert into score_Form values ('" + key.toUtf8() +
                               "', 'bench', '20030001', '2003000001', '数据结构', '88')";
        sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr);
        sqlite3_close_v2(db);
    }
    RemoveBenchScores();  // after the timed loop
}

void VerifyPasswordAlone(benchmark::State& state) {
    const QString hash = shared::HashPassword(QStringLiteral("bench-password"));
    for (auto _ : state) benchmark::DoNotOptimize(shared::VerifyPassword("bench-password", hash));
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    g_file = bench::UseGeneratedSchool();
    for (const Statement& s : kStatements) RegisterStatement(s);
    RegisterTwoPass("query: all students, two passes", "select * from student_Form", {}, 250);
    RegisterTwoPass("query: scores of one class, two passes",
                    "select * from score_Form where score_Cla=?", {"20030001"}, 5000);
    RegisterTwoPass("query: all scores, two passes", "select * from score_Form", {}, 5000);
    benchmark::RegisterBenchmark("add: one score/program", AddScoreProgram)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("add: one score/floor", AddScoreFloor)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("sign-in: VerifyPassword", VerifyPasswordAlone)
        ->Unit(benchmark::kMillisecond);
    return bench::RunAndReport(argc, argv);
}
