// Every statement a screen runs with bound values finds its rows through an index, so a
// lookup costs what it finds, not what the table holds.

#include <QRegularExpression>
#include <QTest>

#include "fixture/testdb.h"

// Both checks read SQLite's plan for a statement instead of timing it. A function ending in _data
// fills the rows that Qt Test feeds, one at a time, to the function of the same name without the
// suffix, so a statement is covered by adding it to the list.
class TestPlans : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    // Qt Test runs this once before the first test function, so the environment is in place before
    // a TempDatabase is constructed.
    void initTestCase() { fixture::UseTemporaryEnvironment(); }

    void searchesAnIndex_data() {
        QTest::addColumn<QString>("statement");
        const char* statements[] = {
            // sign-in and accounts
            "select * from user_Form where user_ID=?",
            "delete from user_Form where user_ID=?",
            "update user_Form set user_PWD=? where user_ID=? and user_PWD=?",
            // classes
            "select * from class_Form where class_NO=?",
            "delete from class_Form where class_NO=?",
            // student register: lookups and every single criterion of the query
            "select * from student_Form where student_NO=?",
            "delete from student_Form where student_NO=?",
            "select * from student_Form where student_Cla=?",
            "select * from student_Form where student_Name=?",
            "select * from student_Form where student_Esd>=? and student_Esd<=?",
            "select * from student_Form where student_Name=? and student_Cla=?",
            "select * from student_Form where student_NO=? and student_Name=? and student_Cla=? "
            "and student_Esd>=? and student_Esd<=?",
            // courses
            "select * from course_Form where course_Name=?",
            "delete from course_Form where course_Name=?",
            "select * from class_Cour where class_NO=?",
            "delete from class_Cour where class_NO=?",
            "delete from class_Cour where class_NO=? and course_Name=?",
            // scores: lists, the duplicate and conflict tests, each criterion of the query
            "select DISTINCT score_Stu from score_Form where score_Cla=?",
            "select DISTINCT score_Cou from score_Form where score_Cla=?",
            "select * from score_Form where score_Per=? and score_Cla=? and score_Stu=? and "
            "score_Cou=?",
            "select * from score_Form where score_NO<>? and score_Per=? and score_Cla=? and "
            "score_Stu=? and score_Cou=?",
            "select * from score_Form where score_NO=?",
            "delete from score_Form where score_NO=?",
            "select * from score_Form where score_Per=?",
            "select * from score_Form where score_Cla=?",
            "select * from score_Form where score_Stu=?",
            "select * from score_Form where score_Cou=?",
            "select * from score_Form where score_Cla=? and score_Stu=?",
            // rewards and penalties, and the personal record
            "select * from prize_Form where prize_Name=?",
            "delete from prize_Form where prize_Name=?",
            "select * from prize_Stud where prize_Stu=?",
            "select * from prize_Stud where prize_No=?",
            "delete from prize_Stud where prize_No=?",
        };
        // The statement is its own row name as well as its data, so a failure report shows which
        // SQL lost its index.
        for (const char* statement : statements) QTest::newRow(statement) << statement;
    }
    // A statement passes when its plan names an index and no step walks one of the listed tables
    // from end to end. Either condition alone would let a slow plan through.
    void searchesAnIndex() {
        QFETCH(QString, statement);
        fixture::TempDatabase db;
        // One value is supplied per placeholder: the five-condition student query gets five "x".
        // EXPLAIN QUERY PLAN describes the statement without running it, so the deletes and the
        // update change nothing and the values need not match a row.
        const auto plan =
            db.Rows("explain query plan " + statement, QStringList(statement.count('?'), "x"));
        QStringList steps;
        // The last column of an EXPLAIN QUERY PLAN row is the readable detail; those before it are
        // numbers that link the steps.
        for (const auto& row : plan) steps << row.last();
        const QString text = steps.join(" | ");
        // SQLite words it differently when the index alone holds the columns needed, as it can for
        // the DISTINCT lists, so both spellings count.
        QVERIFY2(text.contains("USING INDEX") || text.contains("USING COVERING INDEX"),
                 qPrintable(text));
        // A step such as "SCAN score_Form USING COVERING INDEX ..." passes the check above and
        // still visits every entry, so a scan is refused even when it goes through an index.
        QVERIFY2(
            !text.contains(QRegularExpression("SCAN (student|score|prize|class|course|user)_")),
            qPrintable(text));
    }

    // With several keys the lookup narrows by the one that leaves the fewest rows.
    void narrowsByTheStrongestKey_data() {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("index");
        QTest::newRow("duplicate score")
            << "select * from score_Form where score_Per=? and score_Cla=? and score_Stu=? and "
               "score_Cou=?"
            << "score_Form_score_Stu";
        // An inequality such as score_NO<>? cannot narrow an index search, so the expected index
        // is the same as for the duplicate test.
        QTest::newRow("conflicting score")
            << "select * from score_Form where score_NO<>? and score_Per=? and score_Cla=? and "
               "score_Stu=? and score_Cou=?"
            << "score_Form_score_Stu";
        // Without a student to search by, the course is expected to be chosen ahead of the period.
        QTest::newRow("period and course") << "select * from score_Form where score_Per=? and "
                                              "score_Cou=?"
                                           << "score_Form_score_Cou";
        QTest::newRow("name and class")
            << "select * from student_Form where student_Name=? and student_Cla=?"
            << "student_Form_student_Name";
        // An equality on the class is preferred to the two-sided range on the enrolment date.
        QTest::newRow("class and enrolment")
            << "select * from student_Form where student_Cla=? and student_Esd>=? and "
               "student_Esd<=?"
            << "student_Form_student_Cla";
    }
    void narrowsByTheStrongestKey() {
        QFETCH(QString, statement);
        QFETCH(QString, index);
        fixture::TempDatabase db;
        const auto plan =
            db.Rows("explain query plan " + statement, QStringList(statement.count('?'), "x"));
        // The statements here read a single table, so the first plan row is the one that names the
        // index. Its text is also the failure message, which shows the index chosen instead.
        QVERIFY2(plan.value(0).last().contains("USING INDEX " + index),
                 qPrintable(plan.value(0).last()));
    }
};

QTEST_GUILESS_MAIN(TestPlans)
#include "test_plans.moc"
