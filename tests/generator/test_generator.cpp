/*
 * Generates small schools from a student count and a seed, then reads them back with plain SQL to
 * check structure, sizes, references and field rules. One school of 600 students is made before
 * the first test and copied over the file that db_ queries; the tests read that shared copy
 * without changing it, until the last one puts other schools in its place. A test added after that
 * one would therefore no longer find the 600 students. The tables an import takes are also written
 * to CSV and sent through a dry run, so that the importer judges the generated rows.
 */
#include <QTemporaryDir>
#include <QTest>

#include "data/connection.h"
#include "data/schema.h"
#include "exchange/csvwriter.h"
#include "exchange/table.h"
#include "fixture/guessedimport.h"
#include "fixture/testdb.h"
#include "generator/generator.h"
#include "imports/importer.h"
#include "shared/dates.h"
#include "shared/newdatabase.h"

namespace {

// Creates an empty database in the folder and fills it, returning the file's path. A failure in
// either step ends the whole test program through qFatal, so callers need not check the result.
QString Generate(const QString& folder, int students, quint64 seed) {
    const QString file = data::DatabaseFileIn(folder);
    QString error;
    if (!shared::CreateNewDatabase(file, "bench", "pw", error)) qFatal("%s", qPrintable(error));
    if (!generator::GenerateSchool(
            file, {students, seed}, [](const QString&) {}, error))
        qFatal("%s", qPrintable(error));
    return file;
}

}  // namespace

class TestGenerator : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    // Owned here: made in initTestCase once the temporary environment is set, and deleted in
    // cleanupTestCase.
    fixture::TempDatabase* db_ = nullptr;  // reads the generated file with plain SQL

  private Q_SLOTS:
    void initTestCase() {
        fixture::UseTemporaryEnvironment();
        db_ = new fixture::TempDatabase;
        // QFile::copy does not overwrite an existing file. Without this removal the copy would
        // fail and the tests would query the fixture's own database instead of the generated one.
        QFile::remove(db_->file());
        QFile::copy(Generate(dir_.path() + "/a", 600, 7), db_->file());
    }
    void cleanupTestCase() { delete db_; }

    void fileIsSoundWithTheEightTablesInOrder() {
        QCOMPARE(db_->Value("pragma integrity_check"), "ok");
        for (const auto& table : data::Tables()) {
            QStringList columns;
            // table_info gives one row per column in table order, with the name in field 1, so a
            // column out of place fails as much as a missing one.
            for (const auto& row : db_->Rows(QString("pragma table_info(%1)").arg(table.name)))
                columns << row.at(1);
            QCOMPARE(columns, table.columns);
        }
    }

    // The counts hang together: 12000 scores are 20 for each of the 600 students, and 36 class
    // courses are 12 for each of the 3 classes. Prizes are only bounded, to more than 1800 and
    // fewer than 3000.
    void sizesFollowTheStudentCount() {
        QCOMPARE(db_->Value("select count(*) from student_Form"), "600");
        QCOMPARE(db_->Value("select count(*) from class_Form"), "3");
        QCOMPARE(db_->Value("select count(*) from course_Form"), "20");
        QCOMPARE(db_->Value("select count(*) from class_Cour"), "36");
        QCOMPARE(db_->Value("select count(*) from score_Form"), "12000");
        const int prizes = db_->Value("select count(*) from prize_Stud").toInt();
        QVERIFY(prizes > 3 * 600 && prizes < 5 * 600);
        QCOMPARE(db_->Value("select count(*) from user_Form"), "1");
    }

    void everyReferenceExists() {
        // The student is matched by number and class together, so a score filed under a class the
        // student is not in counts as an orphan too.
        QCOMPARE(db_->Value("select count(*) from score_Form s where not exists (select 1 from "
                            "student_Form where student_NO = s.score_Stu and student_Cla = "
                            "s.score_Cla)"),
                 "0");
        // It is not enough that the course exists: it must be on the list of the score's own
        // class.
        QCOMPARE(db_->Value("select count(*) from score_Form s where not exists (select 1 from "
                            "class_Cour where class_NO = s.score_Cla and course_Name = "
                            "s.score_Cou)"),
                 "0");
        QCOMPARE(db_->Value("select count(*) from student_Form s where not exists (select 1 "
                            "from class_Form where class_NO = s.student_Cla)"),
                 "0");
        QCOMPARE(db_->Value("select count(*) from prize_Stud p where not exists (select 1 from "
                            "prize_Form where prize_Name = p.prize_Kind) or not exists (select 1 "
                            "from student_Form where student_NO = p.prize_Stu)"),
                 "0");
        // Keys are unique, one score per period, student and course, and dates are dates.
        QCOMPARE(db_->Value("select count(*) - count(distinct score_NO) from score_Form"), "0");
        // The difference is 0 only when no number repeats. A null number would show as well, since
        // count(distinct) leaves nulls out while count(*) includes them.
        QCOMPARE(db_->Value("select count(*) - count(distinct prize_No) from prize_Stud"), "0");
        QCOMPARE(db_->Value("select count(*) from (select 1 from score_Form group by score_Per, "
                            "score_Stu, score_Cou having count(*) > 1)"),
                 "0");
        // SQLite's date() gives null for text it cannot read as a date, so this counts the
        // unreadable birth and entry dates.
        QCOMPARE(db_->Value("select count(*) from student_Form where date(student_Bir) is null "
                            "or date(student_Esd) is null"),
                 "0");
    }

    // What the generator makes, a clerk could have typed: every row of the tables the import
    // takes passes its checks, which are the screens' own, with nothing refused.
    void everyRowPassesTheImportsChecks_data() {
        QTest::addColumn<QString>("table");
        QTest::addColumn<int>("kind");
        QTest::newRow("classes") << "class_Form" << int(imports::Kind::Classes);
        QTest::newRow("courses") << "course_Form" << int(imports::Kind::Courses);
        // The same import kind takes both the courses and the lists of courses by class, so it is
        // tried with each table.
        QTest::newRow("courses of the classes") << "class_Cour" << int(imports::Kind::Courses);
        QTest::newRow("students") << "student_Form" << int(imports::Kind::Students);
        QTest::newRow("scores") << "score_Form" << int(imports::Kind::Scores);
    }
    // Writes the table to a CSV file under its own column names and imports that file as a dry
    // run. The import must count as many rows as the table gave and refuse none.
    void everyRowPassesTheImportsChecks() {
        QFETCH(QString, table);
        QFETCH(int, kind);
        QStringList columns;
        for (const auto& row : db_->Rows(QString("pragma table_info(%1)").arg(table)))
            columns << row.at(1);
        const QList<QStringList> rows = db_->Rows("select * from " + table);
        QVERIFY(!rows.isEmpty());
        const QString file = dir_.filePath(table + ".csv");
        exchange::ListSource source(columns, rows);
        QString error;
        QCOMPARE(exchange::WriteCsv(file, source, {}, error), exchange::Outcome::Written);

        imports::Options options;
        options.kind = static_cast<imports::Kind>(kind);
        options.dryRun = true;
        const std::optional<imports::Report> report = fixture::ImportGuessed(file, options, error);
        QVERIFY2(report, qPrintable(error));
        // On failure the message shows at most the first five refusals, enough to see the rule
        // that was broken.
        QVERIFY2(report->refused.empty(),
                 qPrintable(imports::RefusalLines(*report).mid(0, 5).join(u'\n')));
        QCOMPARE(report->outcome, imports::Outcome::DryRun);
        QCOMPARE(report->rows, rows.size());
    }

    // The rewards and penalties, which no file brings in, by the rules of their screen.
    void rewardsFollowTheirScreensRules() {
        QCOMPARE(db_->Value("select count(*) from prize_Form where length(prize_Name) > 10 or "
                            "length(prize_Rem) > 30"),
                 "0");
        // A prize number has exactly 14 characters, while the student number and the date only
        // have an upper limit of 10.
        QCOMPARE(db_->Value("select count(*) from prize_Stud where length(prize_No) <> 14 or "
                            "length(prize_Stu) > 10 or length(prize_Date) > 10"),
                 "0");
        for (const QStringList& day : db_->Rows("select distinct prize_Date from prize_Stud"))
            QVERIFY2(shared::IsDate(day.at(0)), qPrintable(day.at(0)));
    }

    // Past a million students too, a number fits the register's box and is never another's.
    void studentNumbersFitTheBox_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("number");
        QTest::newRow("first") << 0 << "2003000001";
        QTest::newRow("of the second class") << 250 << "2004000251";
        QTest::newRow("last of the first form") << 999998 << "2006999999";
        // The number stays ten digits long. Index 999998 gives 2006 and the six digits 999999; the
        // next, 1000000, needs seven, so the form changes to 06 and eight digits: 0601000000. The
        // different start keeps the two forms apart.
        QTest::newRow("first of the second form") << 999999 << "0601000000";
        QTest::newRow("ten millionth") << 9999999 << "0610000000";
    }
    void studentNumbersFitTheBox() {
        QFETCH(int, index);
        QFETCH(QString, number);
        QCOMPARE(generator::StudentNumber(index), number);
    }

    void theSameSeedGivesTheSameSchool() {
        const auto sameA = Generate(dir_.path() + "/b", 300, 42);
        const auto sameB = Generate(dir_.path() + "/c", 300, 42);
        const auto other = Generate(dir_.path() + "/d", 300, 43);
        // Puts the given school in place of the file db_ reads and queries it there, so each call
        // undoes the one before.
        auto rows = [this](const QString& file, const char* sql) {
            QFile::remove(db_->file());
            QFile::copy(file, db_->file());
            return db_->Rows(sql);
        };
        for (const char* sql : {"select * from student_Form", "select * from score_Form",
                                "select * from prize_Stud"}) {
            // The queries have no order by, so the rows must come back in the same order as well
            // as with the same values.
            QCOMPARE(rows(sameA, sql), rows(sameB, sql));
            // Each of the three tables has to differ between seeds 42 and 43; one that ignored the
            // seed would fail here.
            QVERIFY(rows(sameA, sql) != rows(other, sql));
        }
    }
};

QTEST_GUILESS_MAIN(TestGenerator)
#include "test_generator.moc"
