#include <QTemporaryDir>
#include <QTest>

#include "data/connection.h"
#include "data/schema.h"
#include "fixture/testdb.h"
#include "generator/generator.h"
#include "shared/newdatabase.h"

namespace {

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
    fixture::TempDatabase* db_ = nullptr;  // reads the generated file with plain SQL

  private Q_SLOTS:
    void initTestCase() {
        fixture::UseTemporaryEnvironment();
        db_ = new fixture::TempDatabase;
        QFile::remove(db_->file());
        QFile::copy(Generate(dir_.path() + "/a", 600, 7), db_->file());
    }
    void cleanupTestCase() { delete db_; }

    void fileIsSoundWithTheEightTablesInOrder() {
        QCOMPARE(db_->Value("pragma integrity_check"), "ok");
        for (const auto& table : data::Tables()) {
            QStringList columns;
            for (const auto& row : db_->Rows(QString("pragma table_info(%1)").arg(table.name)))
                columns << row.at(1);
            QCOMPARE(columns, table.columns);
        }
    }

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
        QCOMPARE(db_->Value("select count(*) from score_Form s where not exists (select 1 from "
                            "student_Form where student_NO = s.score_Stu and student_Cla = "
                            "s.score_Cla)"),
                 "0");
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
        QCOMPARE(db_->Value("select count(*) - count(distinct prize_No) from prize_Stud"), "0");
        QCOMPARE(db_->Value("select count(*) from (select 1 from score_Form group by score_Per, "
                            "score_Stu, score_Cou having count(*) > 1)"),
                 "0");
        QCOMPARE(db_->Value("select count(*) from student_Form where date(student_Bir) is null "
                            "or date(student_Esd) is null"),
                 "0");
    }

    void theSameSeedGivesTheSameSchool() {
        const auto sameA = Generate(dir_.path() + "/b", 300, 42);
        const auto sameB = Generate(dir_.path() + "/c", 300, 42);
        const auto other = Generate(dir_.path() + "/d", 300, 43);
        auto rows = [this](const QString& file, const char* sql) {
            QFile::remove(db_->file());
            QFile::copy(file, db_->file());
            return db_->Rows(sql);
        };
        for (const char* sql : {"select * from student_Form", "select * from score_Form",
                                "select * from prize_Stud"}) {
            QCOMPARE(rows(sameA, sql), rows(sameB, sql));
            QVERIFY(rows(sameA, sql) != rows(other, sql));
        }
    }
};

QTEST_GUILESS_MAIN(TestGenerator)
#include "test_generator.moc"
