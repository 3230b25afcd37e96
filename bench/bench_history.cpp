// What the change history costs: adding a score with the history's triggers and without them,
// on the generated school; and the history of one student among a long history, as the
// history window reads it.

#include <sqlite3.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "data/connection.h"
#include "data/history.h"
#include "data/runquery.h"
#include "data/schema.h"
#include "data/transaction.h"
#include "shared/passwords.h"
#include "support/raw.h"
#include "support/report.h"
#include "support/school.h"

namespace {

QString g_schoolFolder;
QString g_school;
QString g_historyFolder;  // a database of its own that holds a long history
QString g_history;
long long g_changes = 0;  // in the long history

constexpr long long kDefaultChanges = 5'000'000;
constexpr int kStudents = 50'000;
constexpr auto kBenchStudent = "2003000001";

sqlite3* OpenRaw(const QString& file) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) !=
        SQLITE_OK) {
        std::fprintf(stderr, "cannot open %s\n", qPrintable(file));
        std::exit(2);
    }
    sqlite3_busy_timeout(db, 5000);
    return db;
}

void ExecRaw(const QString& file, const char* sql) {
    sqlite3* db = OpenRaw(file);
    sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    sqlite3_close_v2(db);
}

void SetHistory(const QString& file, bool on) {
    sqlite3* db = OpenRaw(file);
    QString error;
    if (!(on ? data::ResumeHistory(db, error) : data::SuspendHistory(db, error)))
        std::fprintf(stderr, "history triggers: %s\n", qPrintable(error));
    sqlite3_close_v2(db);
}

qint64 Count(const char* sql) {
    QString status;
    auto rs = data::RunQuery(QString::fromLatin1(sql), {}, status);
    return rs && !rs->AtEnd() ? rs->Fields(0).Text().toLongLong() : -1;
}

// Adding one score as the scores screen does: under the write lock, the duplicate check,
// then the append through "select * from score_Form".
void AddScores(benchmark::State& state, bool withHistory) {
    data::SetDataFolder(g_schoolFolder);
    // Only the changes of this figure count, and they go with it: whatever another benchmark
    // left in the history stays out of both.
    const bench::HistoryMark mark(g_school);
    SetHistory(g_school, withHistory);
    int n = 0;
    for (auto _ : state) {
        const QString key = QStringLiteral("97%1").arg(n++, 12, 10, QLatin1Char('0'));
        QString status;
        data::Transaction transaction(data::Transaction::Write);
        auto dup = data::RunQuery(
            QStringLiteral("select * from score_Form where score_Per=? and score_Cla=? and "
                           "score_Stu=? and score_Cou=?"),
            {QStringLiteral("bench-history"), QStringLiteral("20030001"),
             QString::fromLatin1(kBenchStudent), QStringLiteral("数据结构")},
            status);
        benchmark::DoNotOptimize(dup->AtEnd());
        dup->Close();
        auto rs = data::RunQuery(QStringLiteral("select * from score_Form"), {}, status);
        rs->AddNew();
        const QStringList values{key,
                                 QStringLiteral("bench-history"),
                                 QStringLiteral("20030001"),
                                 QString::fromLatin1(kBenchStudent),
                                 QStringLiteral("数据结构"),
                                 QStringLiteral("88")};
        for (int i = 0; i < values.size(); ++i) rs->Fields(i).SetValue(values.at(i));
        rs->Update(status);
        rs->Close();
        transaction.Commit(status);
    }
    // Every add must have been written, and with its change exactly when the history is on.
    const qint64 added = Count("select count(*) from score_Form where score_Per='bench-history'");
    const qint64 changes = mark.ChangesSince(QStringLiteral("97"));
    bench::Check(state, added == n && changes == (withHistory ? n : 0),
                 QStringLiteral("%1 of %2 adds written, %3 changes recorded")
                     .arg(added)
                     .arg(n)
                     .arg(changes));
    SetHistory(g_school, false);
    ExecRaw(g_school, "delete from score_Form where score_Per='bench-history'");
    SetHistory(g_school, true);
}

void AddScoreWithHistory(benchmark::State& state) { AddScores(state, true); }
void AddScoreWithoutHistory(benchmark::State& state) { AddScores(state, false); }

// A school's long history: every student's changes spread over the whole of it, as years of
// work leave them, written straight into the table once and kept beside the school.
void MakeLongHistory(const QString& file, long long changes) {
    QDir().mkpath(QFileInfo(file).absolutePath());
    QString error;
    if (!data::CreateDatabase(file, QStringLiteral("bench"),
                              shared::HashPassword(QStringLiteral("bench-password")),
                              data::DatabasePassword(), error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        std::exit(2);
    }
    sqlite3* db = OpenRaw(file);
    sqlite3_exec(db, "PRAGMA synchronous=OFF; BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(
        db,
        "insert into history_Form (history_Time, history_User, history_Table, history_Key, "
        "history_Stu, history_Old, history_New, history_Change) values (?, 'bench', 'score_Form', "
        "?, ?, "
        "json_object('score_NO', ?2, 'score_Per', '2006-1', 'score_Cla', "
        "'20030001', 'score_Stu', ?3, 'score_Cou', '数据结构', 'score_Val', '80'), "
        "json_object('score_NO', ?2, 'score_Per', '2006-1', 'score_Cla', "
        "'20030001', 'score_Stu', ?3, 'score_Cou', '数据结构', 'score_Val', '88'), "
        "?4)",
        -1, &stmt, nullptr);
    for (long long i = 0; i < changes; ++i) {
        const long long seconds = i * 60;  // one change a minute
        const QByteArray time = QStringLiteral("%1-%2-%3 %4:%5:00")
                                    .arg(2006 + seconds / 31'536'000)
                                    .arg(1 + (seconds / 2'628'000) % 12, 2, 10, QLatin1Char('0'))
                                    .arg(1 + (seconds / 86'400) % 28, 2, 10, QLatin1Char('0'))
                                    .arg((seconds / 3600) % 24, 2, 10, QLatin1Char('0'))
                                    .arg((seconds / 60) % 60, 2, 10, QLatin1Char('0'))
                                    .toLatin1();
        const QByteArray key = QByteArray::number(100'000'000'000'000LL + i);
        const QByteArray student = QByteArray::number(2'003'000'001LL + (i * 7919) % kStudents);
        sqlite3_bind_text(stmt, 1, time.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(stmt, 2, key.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(stmt, 3, student.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(stmt, 4, i);
        sqlite3_step(stmt);
        sqlite3_reset(stmt);
    }
    sqlite3_finalize(stmt);
    sqlite3_exec(db, "COMMIT; PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
    sqlite3_close_v2(db);
}

// The history window's query for one student, every cell read and every change's columns laid
// side by side, as the window fills its grid.
void OneStudentsHistory(benchmark::State& state) {
    data::SetDataFolder(g_historyFolder);
    const QString sql = QStringLiteral(
        "select history_Time, history_User, history_Table, history_Key, history_Old, history_New "
        "from history_Form where history_Stu=? order by history_Time desc, history_No desc limit "
        "501");
    // The student's changes in the long history (one in every kStudents), at most the 501
    // the window reads.
    const long long least = std::min<long long>(501, (g_changes + kStudents - 1) / kStudents);
    for (auto _ : state) {
        QString status;
        auto rs = data::RunQuery(sql, {QString::fromLatin1(kBenchStudent)}, status);
        long long cells = 0;
        long long read = 0;
        for (; rs && !rs->AtEnd(); rs->MoveNext(), ++read)
            cells += data::HistoryValues(rs->Fields(2).Text(), rs->Fields(4).Text(),
                                         rs->Fields(5).Text())
                         .size();
        if (rs) rs->Close();
        benchmark::DoNotOptimize(cells);
        if (!bench::ReadEnough(state, read, least)) break;
    }
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    g_school = bench::UseGeneratedSchool();
    g_schoolFolder = data::DataFolder();
    // A run that ended half-way must not leave the school without its triggers.
    SetHistory(g_school, true);
    // The student the figures add to and look up is the first of every generated school.
    QString status;
    auto student = data::RunQuery(QStringLiteral("select * from student_Form where student_NO=?"),
                                  {QString::fromLatin1(kBenchStudent)}, status);
    if (!student || student->AtEnd()) {
        std::fprintf(stderr, "the school at %s holds no student %s\n", qPrintable(g_school),
                     kBenchStudent);
        return 2;
    }
    student.reset();
    const char* wanted = std::getenv("QUILLON_BENCH_HISTORY");
    const long long changes = wanted ? std::atoll(wanted) : kDefaultChanges;
    g_changes = changes;
    g_historyFolder =
        QDir(g_schoolFolder).absoluteFilePath(QStringLiteral("../history-%1").arg(changes));
    g_history = data::DatabaseFileIn(g_historyFolder);
    if (!QFileInfo::exists(g_history)) MakeLongHistory(g_history, changes);

    // The pair's "floor" is the same add with the history's triggers removed, so its ratio is
    // what the history costs.
    bench::Register("add: one score, history over none/program", AddScoreWithHistory);
    bench::Register("add: one score, history over none/floor", AddScoreWithoutHistory);
    bench::Register(
        QStringLiteral("history: one student among %1 changes").arg(changes).toStdString(),
        OneStudentsHistory);
    return bench::RunAndReport(argc, argv);
}
