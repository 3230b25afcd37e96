// Every statement a window runs with bound values, as the window lists it, runs on the engine
// the test runs on: the file, and (as test_screen_statements_server) the server, where the
// screens' dialect is translated in the data layer and nowhere else.

#include <QRegularExpression>
#include <QTest>

#include "data/runquery.h"
#include "fixture/enginedb.h"
#include "fixture/testdb.h"
#include "fixture/windows.h"

namespace {

// A value for each marker as the window would bind it: a date where a date column is
// compared, a text elsewhere.
QStringList ValuesFor(const QString& statement) {
    static const QRegularExpression marker(
        QStringLiteral("(\\w+)\\s*(?:=|<>|>=|<=|<|>)\\s*\\?(\\d*)"));
    static const QStringList dateColumns{"student_Bir", "student_Esd", "prize_Date", "signin_Time"};
    QStringList values;
    for (auto it = marker.globalMatch(statement); it.hasNext();) {
        const auto m = it.next();
        if (!m.captured(2).isEmpty() && m.captured(2).toInt() <= values.size()) continue;
        values << (dateColumns.contains(m.captured(1), Qt::CaseInsensitive) ? "2020-09-01" : "x");
    }
    return values;
}

}  // namespace

class TestStatements : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void initTestCase() { fixture::UseTemporaryEnvironment(); }

    void runsOnTheEngine_data() {
        QTest::addColumn<QString>("statement");
        // The statements in the words of the engine the test runs on.
        const fixture::EngineDatabase engine;
        for (const auto& [window, statements] : fixture::EveryWindowsStatements()) {
            QVERIFY2(!statements.isEmpty(), qPrintable(window));
            for (const QString& statement : statements)
                QTest::newRow(qPrintable(QStringLiteral("%1: %2").arg(window, statement)))
                    << statement;
        }
    }
    void runsOnTheEngine() {
        QFETCH(QString, statement);
        fixture::EngineDatabase db;
        QString status;
        data::RunQuery(statement, ValuesFor(statement), status);
        QVERIFY2(!data::IsFailure(status), qPrintable(status));
    }
};

QTEST_GUILESS_MAIN(TestStatements)
#include "test_statements.moc"
