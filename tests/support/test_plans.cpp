// Every statement a window runs with bound values, as the window lists it, finds its rows through
// an index, so a lookup costs what it finds, not what the table holds.

#include <QRegularExpression>
#include <QTest>

#include "fixture/testdb.h"
#include "fixture/windows.h"

class TestPlans : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void initTestCase() { fixture::UseTemporaryEnvironment(); }

    void searchesAnIndex_data() {
        QTest::addColumn<QString>("statement");
        for (const auto& [window, statements] : fixture::EveryWindowsStatements()) {
            // Every window looks rows up by a value; an empty list would check nothing.
            QVERIFY2(!statements.isEmpty(), qPrintable(window));
            for (const QString& statement : statements)
                QTest::newRow(qPrintable(QStringLiteral("%1: %2").arg(window, statement)))
                    << statement;
        }
    }
    void searchesAnIndex() {
        QFETCH(QString, statement);
        fixture::TempDatabase db;
        const auto plan =
            db.Rows("explain query plan " + statement, QStringList(statement.count('?'), "x"));
        QStringList steps;
        for (const auto& row : plan) steps << row.last();
        const QString text = steps.join(" | ");
        QVERIFY2(text.contains("USING INDEX") || text.contains("USING COVERING INDEX"),
                 qPrintable(text));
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
        QTest::newRow("conflicting score")
            << "select * from score_Form where score_NO<>? and score_Per=? and score_Cla=? and "
               "score_Stu=? and score_Cou=?"
            << "score_Form_score_Stu";
        QTest::newRow("period and course") << "select * from score_Form where score_Per=? and "
                                              "score_Cou=?"
                                           << "score_Form_score_Cou";
        QTest::newRow("name and class")
            << "select * from student_Form where student_Name=? and student_Cla=?"
            << "student_Form_student_Name";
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
        QVERIFY2(plan.value(0).last().contains("USING INDEX " + index),
                 qPrintable(plan.value(0).last()));
    }
};

QTEST_GUILESS_MAIN(TestPlans)
#include "test_plans.moc"
