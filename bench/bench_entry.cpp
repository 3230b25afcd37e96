// The whole-class score entry on the generated school: loading a class of 60 and saving 60
// changed scores, each against the same statements through raw sqlite3.

#include <sqlite3.h>

#include <QApplication>
#include <QFile>
#include <QTest>
#include <algorithm>

#include "data/history.h"
#include "data/runquery.h"
#include "data/transaction.h"
#include "forms/combobox.h"
#include "forms/grid.h"
#include "forms/gridmodel.h"
#include "forms/messagebox.h"
#include "forms/pushbutton.h"
#include "screens/entry/frmentry.h"
#include "support/raw.h"
#include "support/report.h"
#include "support/school.h"

namespace {

// A class of the benchmark's own (the generated classes hold 250 students each), entered for
// a period and a course that the generated school holds too, so that the statements meet the
// school's own indexes and their sizes: the period stands in 125,000 scores, the course in
// about 50,000. Every key the benchmark writes begins with "BE" (no generated key does), so
// that it can take away everything it added, its changes in the history included.
constexpr int kStudents = 60;
constexpr auto kClass = "BENCH60";
constexpr auto kClassName = "基准班";
constexpr auto kCourse = "高等数学";
constexpr auto kPeriod = "2003-2004上";
constexpr auto kOwnKeys = "be%";

constexpr auto kStudentsOfClass =
    "select student_NO, student_Name from student_Form where student_Cla=? order by student_NO";
constexpr auto kScoresOfChoice =
    "select * from score_Form where score_Per=? and score_Cla=? and score_Cou=?";

QString g_file;
int g_round = 0;  // each save writes marks that differ from the ones before, in every run

QString Utf8(const char* text) { return QString::fromUtf8(text); }
QStringList Choice() { return {Utf8(kPeriod), Utf8(kClass), Utf8(kCourse)}; }

void Run(const char* sql, const QStringList& values = {}) {
    QString status;
    data::RunQuery(Utf8(sql), values, status);
    if (data::IsFailure(status)) qFatal("%s: %s", sql, qPrintable(status));
}

long long Count(const char* sql, const QStringList& values) {
    QString status;
    auto rows = data::RunQuery(Utf8(sql), values, status);
    return rows && !rows->AtEnd() ? rows->Fields(0).Text().toLongLong() : -1;
}

void RemoveClass() {
    data::Transaction transaction;
    Run("delete from score_Form where score_Cla=?", {Utf8(kClass)});
    Run("delete from student_Form where student_Cla=?", {Utf8(kClass)});
    Run("delete from class_Cour where class_NO=?", {Utf8(kClass)});
    Run("delete from class_Form where class_NO=?", {Utf8(kClass)});
    Run("delete from history_Form where history_Key like ?", {Utf8(kOwnKeys)});
    QString status;
    if (!transaction.Commit(status)) qFatal("removing the bench class: %s", qPrintable(status));
}

// Sixty students, each with a stored score of the period and the course.
void AddClass() {
    data::Transaction transaction;
    Run("insert into class_Form values (?, ?, '', '')", {Utf8(kClass), Utf8(kClassName)});
    Run("insert into class_Cour values (?, ?)", {Utf8(kClass), Utf8(kCourse)});
    for (int i = 1; i <= kStudents; ++i) {
        const QString number = QStringLiteral("BE%1").arg(i, 5, 10, QLatin1Char('0'));
        Run("insert into student_Form (student_NO, student_Name, student_Cla) values (?, ?, ?)",
            {number, QStringLiteral("学生%1").arg(i), Utf8(kClass)});
        Run("insert into score_Form values (?, ?, ?, ?, ?, '70')",
            {QStringLiteral("BE%1").arg(i, 12, 10, QLatin1Char('0')), Utf8(kPeriod), Utf8(kClass),
             number, Utf8(kCourse)});
    }
    QString status;
    if (!transaction.Commit(status)) qFatal("adding the bench class: %s", qPrintable(status));
}

void Choose(forms::ComboBox* list, const QString& item) {
    for (int i = 0; i < list->count(); ++i)
        if (list->itemText(i) == item) return list->setListIndex(i);
}

// The window with the bench class chosen and loaded, as the operator picks it.
void Prepare(screens::frmentry& window) {
    window.show();
    window.cboPeriod->setEditText(Utf8(kPeriod));
    Choose(window.cboClass, Utf8(kClass) + u' ' + Utf8(kClassName));
    Choose(window.cboCourse, Utf8(kCourse));
    QTest::mouseClick(window.cmdLoad, Qt::LeftButton);
}

// Whether the grid shows every student of the class with a score.
bool ShowsClass(benchmark::State& state, const screens::frmentry& window) {
    int entered = 0;
    for (int row = 1; row < window.grdScores->rows(); ++row)
        if (!window.grdScores->textMatrix(row, screens::frmentry::ScoreCol).isEmpty()) ++entered;
    state.counters["students"] = window.grdScores->rows() - 1;
    state.counters["scores"] = entered;
    return bench::ReadEnough(state, window.grdScores->rows() - 1, kStudents) &&
           bench::ReadEnough(state, entered, kStudents);
}

// "读  取" on a loaded class: both statements, the grid's fill and the counts below it.
void LoadProgram(benchmark::State& state) {
    screens::frmentry window;
    Prepare(window);
    for (auto _ : state) QTest::mouseClick(window.cmdLoad, Qt::LeftButton);
    ShowsClass(state, window);
}

void LoadFloor(benchmark::State& state) {
    long long students = 0;
    long long scores = 0;
    for (auto _ : state) {
        students = bench::RawRead(g_file, kStudentsOfClass, {Utf8(kClass)});
        scores = bench::RawRead(g_file, kScoresOfChoice, Choice());
    }
    state.counters["students"] = static_cast<double>(students);
    state.counters["scores"] = static_cast<double>(scores);
    if (bench::ReadEnough(state, students, kStudents)) bench::ReadEnough(state, scores, kStudents);
}

// Every score of the class typed over (outside the time), then "保  存": the check of what
// was loaded and sixty modifies in one transaction, the message, and the grid read again.
void SaveProgram(benchmark::State& state) {
    screens::frmentry window;
    Prepare(window);
    forms::FlexGridModel* model = window.grdScores->gridModel();
    QString value;
    for (auto _ : state) {
        state.PauseTiming();
        value = QString::number(71 + g_round++ % 20);
        for (int row = 0; row < model->rowCount(); ++row)
            model->setData(model->index(row, screens::frmentry::ScoreCol), value, Qt::EditRole);
        if (!bench::ReadEnough(state, window.UnsavedRows(), kStudents)) break;
        state.ResumeTiming();
        QTest::mouseClick(window.cmdSave, Qt::LeftButton);
    }
    const long long written = Count(
        "select count(*) from score_Form where score_Per=? and "
        "score_Cla=? and score_Cou=? and score_Val=?",
        Choice() << value);
    state.counters["scores written"] = static_cast<double>(written);
    if (bench::ReadEnough(state, written, kStudents) && window.UnsavedRows() != 0)
        bench::Fail(state, QStringLiteral("the grid still holds unsaved rows after the save"));
    if (!state.error_occurred()) ShowsClass(state, window);
}

// A connection as the program's: the history's function registered, since the tables'
// triggers write every change through it.
sqlite3* OpenRaw() {
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(g_file).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_exec(db, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
    sqlite3_busy_timeout(db, 5000);
    data::RegisterHistoryFunctions(db);
    return db;
}

sqlite3_stmt* Prepared(sqlite3* db, const char* sql) {
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    return stmt;
}

void Bind(sqlite3_stmt* stmt, const QList<QByteArray>& values) {
    sqlite3_reset(stmt);
    for (int i = 0; i < values.size(); ++i)
        sqlite3_bind_text(stmt, i + 1, values[i].constData(), static_cast<int>(values[i].size()),
                          SQLITE_TRANSIENT);
}

// The same statements through raw sqlite3, in one transaction on one connection: the read of
// the choice's scores, each score's delete and insert, the commit; then the two reads of the
// reload.
void SaveFloor(benchmark::State& state) {
    const QList<QByteArray> choice = {QByteArray(kPeriod), QByteArray(kClass), QByteArray(kCourse)};
    long long read = 0;
    long long written = 0;
    long long reread = 0;
    for (auto _ : state) {
        const QByteArray value = QByteArray::number(171 + g_round++ % 20);
        sqlite3* db = OpenRaw();
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        sqlite3_stmt* find = Prepared(db, kScoresOfChoice);
        Bind(find, choice);
        QList<QList<QByteArray>> rows;
        while (sqlite3_step(find) == SQLITE_ROW) {
            QList<QByteArray> row;
            for (int c = 0; c < sqlite3_column_count(find); ++c)
                row << QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(find, c)));
            rows << row;
        }
        sqlite3_finalize(find);
        read = rows.size();
        sqlite3_stmt* remove = Prepared(db, "delete from score_Form where score_NO=?");
        sqlite3_stmt* insert = Prepared(db, "insert into score_Form values (?, ?, ?, ?, ?, ?)");
        written = 0;
        for (const QList<QByteArray>& row : rows) {
            Bind(remove, {row[0]});
            sqlite3_step(remove);
            Bind(insert, {row[0], row[1], row[2], row[3], row[4], value});
            if (sqlite3_step(insert) == SQLITE_DONE) ++written;
        }
        sqlite3_finalize(remove);
        sqlite3_finalize(insert);
        if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) written = 0;
        sqlite3_close_v2(db);
        reread = bench::RawRead(g_file, kStudentsOfClass, {Utf8(kClass)});
        reread = std::min(reread, bench::RawRead(g_file, kScoresOfChoice, Choice()));
    }
    state.counters["scores written"] = static_cast<double>(written);
    if (bench::ReadEnough(state, read, kStudents) && bench::ReadEnough(state, written, kStudents))
        bench::ReadEnough(state, reread, kStudents);
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    g_file = bench::UseGeneratedSchool();
    forms::MessageRecorder quiet;  // the save's message answers at once
    data::CurrentOperator() = QStringLiteral("bench");
    RemoveClass();  // what a run stopped halfway left behind
    AddClass();
    bench::Register("entry: load a class of 60/program", LoadProgram);
    bench::Register("entry: load a class of 60/floor", LoadFloor);
    bench::Register("entry: save 60 changed scores/program", SaveProgram);
    bench::Register("entry: save 60 changed scores/floor", SaveFloor);
    const int code = bench::RunAndReport(argc, argv);
    RemoveClass();
    return code;
}
