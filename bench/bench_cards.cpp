// Report cards and register cards of a class of 50 to one PDF file: the reads (the score
// sheet of the class and its grade, the rewards and penalties), the layout and the PDF
// writer, as the print windows and quillon-admin print run them.

#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPdfWriter>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <numeric>

#include "data/connection.h"
#include "paper/cardpages.h"
#include "reports/cards.h"
#include "shared/newdatabase.h"
#include "support/raw.h"
#include "support/report.h"

namespace {

// A grade of three classes of 50 with the same twelve courses, every student with a mark of
// each, three rewards or penalties in the term and two marks of older periods per course.
constexpr int kStudents = 50;
constexpr int kClasses = 3;
constexpr int kCourses = 12;
// The term that is printed. FillSchool gives every student and course a score for it, besides the
// two older periods, and ReportCards asks for it by the same constant.
constexpr auto kPeriod = "2024上";

// Set by main before the benchmarks run; each pass writes its PDF to this same path, so the file
// left behind is the last pass's.
QString g_pdf;

// The error text is never freed, because it is set only on failure and qFatal then ends the
// process.
void Exec(sqlite3* db, const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) qFatal("%s: %s", sql, error);
}

// Needs the tables to exist already, since it only inserts. Any failing statement ends the
// process, so no benchmark runs on a half-filled school.
void FillSchool(const QString& file) {
    sqlite3* db = nullptr;
    if (sqlite3_open(file.toUtf8().constData(), &db) != SQLITE_OK)
        qFatal("cannot open %s", qPrintable(file));
    // One transaction around some 6,000 inserts (5,400 of them scores: 150 students, 12 courses, 3
    // periods); otherwise each insert would commit on its own.
    Exec(db, "begin");
    sqlite3_stmt* insert = nullptr;
    // Prepares, binds, runs and finalizes one statement per call, with every value bound as text.
    // A statement that does not prepare leaves a null handle, which the step reports as an error,
    // so it ends in qFatal too.
    const auto run = [&](const char* sql, const QStringList& values) {
        sqlite3_prepare_v2(db, sql, -1, &insert, nullptr);
        for (int i = 0; i < values.size(); ++i) {
            const QByteArray value = values[i].toUtf8();
            // SQLite has to take its own copy, as the bytes die at the end of this pass, before
            // the step reads them.
            sqlite3_bind_text(insert, i + 1, value.constData(), int(value.size()),
                              SQLITE_TRANSIENT);
        }
        if (sqlite3_step(insert) != SQLITE_DONE) qFatal("%s failed", sql);
        sqlite3_finalize(insert);
    };
    // Scores and prizes draw on one counter, so no key repeats: the first student takes 1 to 36
    // for scores and 37 to 39 for prizes, the next starts at 40.
    int key = 0;
    for (int c = 0; c < kClasses; ++c) {
        const QString classNo = QStringLiteral("G%1").arg(c + 1);
        run("insert into class_Form values (?,?,?,'')",
            {classNo, QStringLiteral("班%1").arg(c), QStringLiteral("师")});
        for (int k = 0; k < kCourses; ++k)
            run("insert into class_Cour values (?,?)",
                {classNo, QStringLiteral("课程%1").arg(k, 2, 10, QLatin1Char('0'))});
        for (int s = 0; s < kStudents; ++s) {
            // The class digit and a four-digit index, so numbers stay unique across classes: the
            // second class's eighth student is 20007.
            const QString number =
                QStringLiteral("%1%2").arg(c + 1).arg(s, 4, 10, QLatin1Char('0'));
            run("insert into student_Form values "
                "(?,?,'男','2008-05-06',?,'13800000000','2023-09-01',"
                "'某市某区某路 1 号','')",
                {number, QStringLiteral("学生%1").arg(number), classNo});
            // Marks vary by student, course and class but stay within 50 to 99: s=3, k=2, c=1
            // gives 50 + 48 % 50 = 98.
            for (int k = 0; k < kCourses; ++k)
                for (const char* period : {kPeriod, "2023下", "2023上"})
                    run("insert into score_Form values (?,?,?,?,?,?)",
                        {QString::number(++key), QString::fromUtf8(period), classNo, number,
                         QStringLiteral("课程%1").arg(k, 2, 10, QLatin1Char('0')),
                         QString::number(50 + (s * 7 + k * 13 + c) % 50)});
            for (const char* date : {"2024-09-10", "2024-11-05", "2025-01-08"})
                run("insert into prize_Stud values (?,?,?,'三好学生')",
                    {QString::number(++key), number, QString::fromUtf8(date)});
        }
    }
    Exec(db, "commit");
    sqlite3_close(db);
}

// Returns the page count, or -1 if printing fails, which the callers' check for fewer pages than
// students also catches.
int WritePdf(std::vector<reports::PrintedCard> cards) {
    const paper::CardPages pages(std::move(cards));
    int count = 0;
    {
        QPdfWriter writer(g_pdf);
        paper::SetUpPage(writer);
        // Set before the pages are counted, so that counting and printing use the same writer at
        // the same resolution.
        writer.setResolution(300);
        const std::vector<int> counts = pages.pageCounts(&writer);
        count = std::accumulate(counts.begin(), counts.end(), 0);
        if (!pages.print(&writer)) return -1;
    }
    return count;
}

void ReportCards(benchmark::State& state) {
    int pages = 0;
    for (auto _ : state) {
        QString status;
        const auto cards = reports::ReportCards({QString::fromUtf8(kPeriod),
                                                 QStringLiteral("G2"),
                                                 {},
                                                 reports::TermOf(QDate(2024, 11, 20))},
                                                reports::QueryReader(status));
        // A missing result is tested before its size is read; G2 must give exactly its 50
        // students.
        if (!cards || cards->size() != size_t(kStudents)) {
            bench::Fail(state, QStringLiteral("the class's cards were not read"));
            return;
        }
        std::vector<reports::PrintedCard> printed;
        for (const reports::ReportCard& card : *cards)
            printed.push_back(reports::PrintReportCard(
                card, {QStringLiteral("第一中学"), QStringLiteral("班主任评语")}));
        pages = WritePdf(std::move(printed));
    }
    // Both counters describe the last pass only, as each pass overwrites the count and the file.
    state.counters["pages"] = pages;
    state.counters["kB"] = double(QFile(g_pdf).size()) / 1024;
    if (pages < kStudents) bench::Fail(state, QStringLiteral("fewer pages than students"));
}

// Takes the same path as ReportCards, but names only the class, with no period or term.
void RegisterCards(benchmark::State& state) {
    int pages = 0;
    for (auto _ : state) {
        QString status;
        const auto cards =
            reports::RegisterCards({QStringLiteral("G2"), {}}, reports::QueryReader(status));
        if (!cards || cards->size() != size_t(kStudents)) {
            bench::Fail(state, QStringLiteral("the class's cards were not read"));
            return;
        }
        std::vector<reports::PrintedCard> printed;
        for (const reports::RegisterCard& card : *cards)
            printed.push_back(reports::PrintRegisterCard(card, {}));
        pages = WritePdf(std::move(printed));
    }
    state.counters["pages"] = pages;
    if (pages < kStudents) bench::Fail(state, QStringLiteral("fewer pages than students"));
}

}  // namespace

int main(int argc, char** argv) {
    // Has to precede the QGuiApplication, which picks its platform plugin when constructed;
    // offscreen needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    QGuiApplication app(argc, argv);
    // Deletes the database and the PDF when main returns, so it must outlive the benchmark run.
    QTemporaryDir folder;
    // Comes before DatabaseFile is asked for a path, so that the new database and the fill go to
    // the temporary folder.
    data::SetDataFolder(folder.path());
    QDir().mkpath(folder.filePath(QStringLiteral("Data")));
    QString error;
    if (!shared::CreateNewDatabase(data::DatabaseFile(), QStringLiteral("bench"),
                                   QStringLiteral("bench-password"), error))
        qFatal("%s", qPrintable(error));
    FillSchool(data::DatabaseFile());
    g_pdf = folder.filePath(QStringLiteral("cards.pdf"));
    bench::Register("cards: 50 report cards to PDF/program", ReportCards);
    bench::Register("cards: 50 register cards to PDF/program", RegisterCards);
    return bench::RunAndReport(argc, argv);
}
