// The score reports on the generated school (a million scores, 125,000 of them in a period):
// the whole grade's statistics of one period over every course, and one class's score sheet
// with its grade ranks, each against the same aggregates in plain SQL through raw sqlite3.

#include <QCoreApplication>
#include <QString>

#include "data/runquery.h"
#include "reports/sheet.h"
#include "reports/statistics.h"
#include "support/memory.h"
#include "support/raw.h"
#include "support/report.h"
#include "support/school.h"

namespace {

// The first year's autumn term: the 12,500 students of 50 classes, ten courses each.
constexpr auto kPeriod = "2003-2004上";
constexpr long long kPeriodScores = 125000;
constexpr long long kClassStudents = 250;

// The floor of the statistics: the engine's own aggregates of every class and course.
constexpr auto kAggregates =
    "select score_Cla, score_Cou, count(*), avg(score_Val), min(score_Val), max(score_Val) "
    "from score_Form where score_Per=? group by score_Cla, score_Cou";
// The floor of the sheet: the class's lists and scores, and each grade class's totals.
constexpr auto kCoursesOfClass = "select * from class_Cour where class_NO=?";
constexpr auto kStudentsOfClass =
    "select student_NO, student_Name from student_Form where student_Cla=? order by student_NO";
constexpr auto kScoresOfClass =
    "select score_Stu, score_Cou, score_Val from score_Form where score_Per=? and score_Cla=?";
constexpr auto kEveryClassCourse = "select * from class_Cour";
constexpr auto kTotals =
    "select score_Stu, count(*), sum(score_Val) from score_Form where score_Per=? and "
    "score_Cla=? group by score_Stu";

QString g_file;
QString g_class;      // a class of the period
QStringList g_grade;  // the classes of its grade, as the program found them

QString Utf8(const char* text) { return QString::fromUtf8(text); }

void StatisticsProgram(benchmark::State& state) {
    long long counted = 0;
    size_t groups = 0;
    const double before = bench::ResidentMB();
    bench::ResetPeak();
    for (auto _ : state) {
        QString status;
        const auto rows =
            reports::ScoreStatistics({Utf8(kPeriod), {}, {}}, {}, reports::QueryReader(status));
        if (!rows) {
            bench::Fail(state, status);
            return;
        }
        groups = rows->size();
        counted = 0;
        for (const reports::StatsRow& row : *rows)
            if (row.classNo.isEmpty()) counted += row.figures.count;
    }
    state.counters["rows"] = static_cast<double>(groups);
    state.counters["scores"] = static_cast<double>(counted);
    state.counters["memory growth MB"] = bench::PeakResidentMB() - before;
    bench::ReadEnough(state, counted, kPeriodScores);
}

void StatisticsFloor(benchmark::State& state) {
    long long groups = 0;
    for (auto _ : state) groups = bench::RawRead(g_file, kAggregates, {Utf8(kPeriod)});
    state.counters["rows"] = static_cast<double>(groups);
    bench::ReadEnough(state, groups, 500);
}

void SheetProgram(benchmark::State& state) {
    size_t students = 0;
    int ranked = 0;
    const double before = bench::ResidentMB();
    bench::ResetPeak();
    for (auto _ : state) {
        QString status;
        const auto sheet =
            reports::ScoreSheet({Utf8(kPeriod), g_class}, reports::QueryReader(status));
        if (!sheet) {
            bench::Fail(state, status);
            return;
        }
        students = sheet->rows.size();
        ranked = sheet->gradeStudents;
    }
    state.counters["students"] = static_cast<double>(students);
    state.counters["grade students"] = ranked;
    state.counters["grade classes"] = static_cast<double>(g_grade.size());
    state.counters["memory growth MB"] = bench::PeakResidentMB() - before;
    bench::ReadEnough(state, static_cast<long long>(students), kClassStudents);
}

void SheetFloor(benchmark::State& state) {
    long long students = 0;
    long long totals = 0;
    for (auto _ : state) {
        bench::RawRead(g_file, kCoursesOfClass, {g_class});
        bench::RawRead(g_file, kScoresOfClass, {Utf8(kPeriod), g_class});
        bench::RawRead(g_file, kEveryClassCourse);
        totals = 0;
        for (const QString& classNo : g_grade)
            totals += bench::RawRead(g_file, kTotals, {Utf8(kPeriod), classNo});
        students = bench::RawRead(g_file, kStudentsOfClass, {g_class});
    }
    state.counters["students"] = static_cast<double>(students);
    state.counters["grade students"] = static_cast<double>(totals);
    if (bench::ReadEnough(state, students, kClassStudents))
        bench::ReadEnough(state, totals, kClassStudents);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    g_file = bench::UseGeneratedSchool();
    QString status;
    auto first =
        data::RunQuery(QStringLiteral("select score_Cla from score_Form where score_Per=? limit 1"),
                       {Utf8(kPeriod)}, status);
    if (!first || first->AtEnd()) qFatal("no class of %s: %s", kPeriod, qPrintable(status));
    g_class = first->Fields(0).Trimmed();
    const auto sheet = reports::ScoreSheet({Utf8(kPeriod), g_class}, reports::QueryReader(status));
    if (!sheet) qFatal("the sheet of %s: %s", qPrintable(g_class), qPrintable(status));
    g_grade = sheet->gradeClasses;
    bench::Register("reports: a period's statistics, every class and course/program",
                    StatisticsProgram);
    bench::Register("reports: a period's statistics, every class and course/floor",
                    StatisticsFloor);
    bench::Register("reports: a class's score sheet with grade ranks/program", SheetProgram);
    bench::Register("reports: a class's score sheet with grade ranks/floor", SheetFloor);
    return bench::RunAndReport(argc, argv);
}
