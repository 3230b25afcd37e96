// The data layer against the raw floor, on the generated school.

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
    bench::Register(std::string(s.figure) + "/program", [s](benchmark::State& state) {
        for (auto _ : state)
            if (!bench::ReadEnough(state, ProgramRead(s.sql, s.values), s.least)) break;
    });
    bench::Register(std::string(s.figure) + "/floor", [s](benchmark::State& state) {
        for (auto _ : state)
            if (!bench::ReadEnough(state, bench::RawRead(g_file, s.sql, s.values), s.least)) break;
    });
}

// A query screen reads its statement twice: once to count, once to fill.
void RegisterTwoPass(const char* figure, const char* sql, QStringList values, long long least) {
    bench::Register(std::string(figure) + "/program", [=](benchmark::State& state) {
        for (auto _ : state) {
            const long long read = ProgramRead(sql, values) + ProgramRead(sql, values);
            if (!bench::ReadEnough(state, read, 2 * least)) break;
        }
    });
    bench::Register(std::string(figure) + "/floor", [=](benchmark::State& state) {
        for (auto _ : state) {
            const long long read =
                bench::RawRead(g_file, sql, values) + bench::RawRead(g_file, sql, values);
            if (!bench::ReadEnough(state, read, 2 * least)) break;
        }
    });
}

constexpr auto kDuplicate =
    "select * from score_Form where score_Per=? and score_Cla=? and score_Stu=? and score_Cou=?";
const QStringList kDuplicateValues{"bench", "20030001", "2003000001", "数据结构"};

// Every add of the loop stands in the table, each with its change recorded (its key begins
// with `keys`); then they go again, and the mark removes the changes of both.
void CheckAndRemoveScores(benchmark::State& state, const bench::HistoryMark& mark,
                          const QString& keys, int added) {
    QString status;
    auto rs = data::RunQuery(QStringLiteral("select count(*) from score_Form where score_Per=?"),
                             {"bench"}, status);
    const long long standing = rs && !rs->AtEnd() ? rs->Fields(0).Text().toLongLong() : -1;
    if (rs) rs->Close();
    const long long changes = mark.ChangesSince(keys);
    bench::Check(state, standing == added && changes == added,
                 QStringLiteral("%1 of %2 scores added, %3 changes recorded")
                     .arg(standing)
                     .arg(added)
                     .arg(changes));
    data::RunQuery(QStringLiteral("delete from score_Form where score_Per=?"), {"bench"}, status);
}

// Adding one score: the duplicate test, then the append through "select * from score_Form".
void AddScoreProgram(benchmark::State& state) {
    const bench::HistoryMark mark(g_file);
    int n = 0;
    for (auto _ : state) {
        const QString key = QStringLiteral("99%1").arg(n++, 12, 10, QLatin1Char('0'));
        QString status;
        auto dup = data::RunQuery(QString::fromUtf8(kDuplicate), kDuplicateValues, status);
        benchmark::DoNotOptimize(dup->AtEnd());
        dup->Close();
        auto rs = data::RunQuery(QStringLiteral("select * from score_Form"), {}, status);
        rs->AddNew();
        const QStringList values{key, "bench", "20030001", "2003000001", "数据结构", "88"};
        for (int i = 0; i < values.size(); ++i) rs->Fields(i).SetValue(values.at(i));
        rs->Update(status);
        rs->Close();
    }
    CheckAndRemoveScores(state, mark, QStringLiteral("99"), n);
}

// The same two statements on the kept connection, each prepared once.
void AddScoreFloor(benchmark::State& state) {
    const bench::HistoryMark mark(g_file);
    int n = 0;
    for (auto _ : state) {
        const QString key = QStringLiteral("98%1").arg(n++, 12, 10, QLatin1Char('0'));
        benchmark::DoNotOptimize(bench::RawRead(g_file, kDuplicate, kDuplicateValues));
        bench::RawWrite(g_file, "insert into score_Form values (?, ?, ?, ?, ?, ?)",
                        {key, "bench", "20030001", "2003000001", "数据结构", "88"});
    }
    CheckAndRemoveScores(state, mark, QStringLiteral("98"), n);
}

void VerifyPasswordAlone(benchmark::State& state) {
    const QString hash = shared::HashPassword(QStringLiteral("bench-password"));
    for (auto _ : state) benchmark::DoNotOptimize(shared::VerifyPassword("bench-password", hash));
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    g_file = bench::UseGeneratedSchool();
    bench::UseSchoolDatabase();
    for (const Statement& s : kStatements) RegisterStatement(s);
    RegisterTwoPass("query: all students, two passes", "select * from student_Form", {}, 250);
    RegisterTwoPass("query: scores of one class, two passes",
                    "select * from score_Form where score_Cla=?", {"20030001"}, 5000);
    RegisterTwoPass("query: all scores, two passes", "select * from score_Form", {}, 5000);
    bench::Register("add: one score/program", AddScoreProgram);
    bench::Register("add: one score/floor", AddScoreFloor);
    bench::Register("sign-in: VerifyPassword", VerifyPasswordAlone);
    return bench::RunAndReport(argc, argv);
}
