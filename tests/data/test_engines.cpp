// The data layer's promises, one table of cases run on the file and on the server alike:
// the status texts, bound values, equality that ignores letter case, dates, transactions that
// keep nothing of a failure, the tally; two clients racing; a server that stops mid-action.

#include <arpa/inet.h>
#include <libpq-fe.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <algorithm>
#include <cstdio>

#include "data/connection.h"
#include "data/dates.h"
#include "data/dialect.h"
#include "data/engine.h"
#include "data/failure.h"
#include "data/history.h"
#include "data/rowset.h"
#include "data/runquery.h"
#include "data/schema.h"
#include "data/server.h"
#include "data/signins.h"
#include "data/transaction.h"
#include "fixture/enginedb.h"
#include "fixture/testdb.h"
#include "fixture/tool.h"
#include "shared/passwords.h"

using data::IsFailure;
using data::RunQuery;
using data::RunUnitOfWork;
using data::Transaction;

namespace {

constexpr int kRounds = 40;
const char* const kChildFlag = "--race-child";

const QString kFindClass = "select * from class_Form where class_NO=?";
// Lists of distinct texts, in each engine's words as the scores screen gives them.
constexpr data::EngineStatement kCoursesOfClass{
    "select DISTINCT score_Cou from score_Form where score_Cla=? order by score_Cou",
    "select score_Cou from score_Form where score_Cla=? group by score_Cou, lower(score_Cou "
    "collate \"C\") order by score_Cou, lower(score_Cou collate \"C\")"};
constexpr data::EngineStatement kScoredCourses{
    "select DISTINCT score_Cou from score_Form order by score_Cou",
    "select score_Cou from score_Form group by score_Cou, lower(score_Cou collate \"C\") "
    "order by score_Cou, lower(score_Cou collate \"C\")"};
const QString kFindStudent = "select * from student_Form where student_NO=?";

// Appends one row through a row set, as the screens do; the status and the failure on failure.
bool Append(const QString& table, const QVariantList& row, QString& status,
            data::Failure& failure) {
    auto rows = RunQuery("select * from " + table, {}, status, failure);
    if (!rows) return false;
    rows->AddNew();
    for (int c = 0; c < row.size(); ++c) rows->Fields(c).SetValue(row.at(c));
    const bool saved = rows->Update(status, failure);
    rows->Close();
    return saved;
}
bool Append(const QString& table, const QVariantList& row, QString& status) {
    data::Failure failure;
    return Append(table, row, status, failure);
}

QVariantList Student(const QString& number, const QString& born) {
    return {number, "张三", "男", born, "C1", "", "2020-09-01", "", ""};
}

// A desk's add: the check and the append as one unit of work. A added, T taken, F failed.
char AddClassUnlessTaken(const QString& number, const QString& name) {
    QString status;
    char outcome = 'F';
    const bool added = RunUnitOfWork(
        [&] {
            outcome = 'F';
            auto found = RunQuery(kFindClass, {number}, status);
            if (!found) return false;
            if (!found->AtEnd()) {
                outcome = 'T';
                return false;
            }
            found->Close();
            return Append("class_Form", {number, name, "王", ""}, status);
        },
        status, Transaction::Write);
    return added ? 'A' : outcome;
}

// A desk's modify of a score read before: found again under the write lock, or not written
// back. M modified, G gone (nothing written), F failed.
char ModifyUnlessGone(const QString& score) {
    QString status;
    char outcome = 'F';
    const bool modified = RunUnitOfWork(
        [&] {
            outcome = 'F';
            auto found = RunQuery("select * from score_Form where score_NO=?", {score}, status);
            if (!found) return false;
            if (found->AtEnd()) {
                outcome = 'G';
                return false;
            }
            found->Close();
            RunQuery("delete from score_Form where score_NO=?", {score}, status);
            return !IsFailure(status) &&
                   Append("score_Form", {score, "p", "c", "x", "m", "99"}, status);
        },
        status, Transaction::Write);
    return modified ? 'M' : outcome;
}

// A desk's delete of a score, saying what it removed: m the modified score, o the seeded one,
// n nothing; F failed.
char DeleteTelling(const QString& score) {
    QString status;
    char removed = 'F';
    const bool deleted = RunUnitOfWork(
        [&] {
            auto found =
                RunQuery("select score_Val from score_Form where score_NO=?", {score}, status);
            if (!found) return false;
            removed = found->AtEnd() ? 'n' : found->Fields(0).Text() == "99" ? 'm' : 'o';
            found->Close();
            RunQuery("delete from score_Form where score_NO=?", {score}, status);
            return !IsFailure(status);
        },
        status, Transaction::Write);
    return deleted ? removed : 'F';
}

// Both desks start each round together: each leaves a mark and waits for the other's.
bool MeetAt(const QString& folder, int desk, int round) {
    QFile mark(QString("%1/%2-%3").arg(folder).arg(desk).arg(round));
    if (!mark.open(QIODevice::WriteOnly)) return false;
    const QString other = QString("%1/%2-%3").arg(folder).arg(1 - desk).arg(round);
    for (int wait = 0; wait < 100000 && !QFile::exists(other); ++wait) QThread::usleep(100);
    return QFile::exists(other);
}

// One desk of the race, in a process of its own: every round the add of the same class by
// both desks, and a modify (desk 0) against a delete (desk 1) of that round's score.
int RunDesk(const QString& target, const QString& meetings, int desk) {
    fixture::UseTemporaryEnvironment();
    if (target.startsWith("file:"))
        data::SetDataFolder(target.mid(5));
    else
        data::SetDatabaseServer(target.mid(7));
    QString outcomes;
    QString changes;
    for (int round = 0; round < kRounds; ++round) {
        if (!MeetAt(meetings, desk, round)) return 2;
        outcomes +=
            QLatin1Char(AddClassUnlessTaken(QString("R%1").arg(round), QString::number(desk)));
        // A class of this desk's own at the same moment: nothing to refuse.
        if (AddClassUnlessTaken(QString("D%1-%2").arg(desk).arg(round), "own") != 'A') return 3;
        const QString score = QString("S%1").arg(round);
        changes += QLatin1Char(desk == 0 ? ModifyUnlessGone(score) : DeleteTelling(score));
    }
    std::fputs(outcomes.toLatin1().constData(), stdout);
    std::fputs("\n", stdout);
    std::fputs(changes.toLatin1().constData(), stdout);
    return 0;
}

// Every row of every table as the data layer reads it, in one order whatever the engine (the
// engines' orders of Chinese and full-width texts differ; their rows must not).
QList<QStringList> EveryRow() {
    QList<QStringList> rows;
    for (const data::TableShape& table : data::Tables()) {
        QString status;
        auto read = RunQuery(
            QString("select * from %1 order by %2").arg(table.name, table.columns.join(", ")), {},
            status);
        if (!read) qFatal("cannot read %s: %s", table.name, qPrintable(status));
        for (; !read->AtEnd(); read->MoveNext()) {
            QStringList row{table.name};
            for (int c = 0; c < read->FieldCount(); ++c)
                row << (read->Fields(c).IsNull() ? "<null>" : read->Fields(c).Text());
            rows << row;
        }
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

// The change history as the data layer reads it, in the order it was written.
QList<QStringList> EveryChange() {
    QString status;
    auto read = RunQuery(
        "select history_Time, history_User, history_Table, history_Key, history_Stu, "
        "history_Old, history_New from history_Form order by history_No",
        {}, status);
    if (!read) qFatal("cannot read the history: %s", qPrintable(status));
    QList<QStringList> changes;
    for (; !read->AtEnd(); read->MoveNext()) {
        QStringList change;
        for (int c = 0; c < read->FieldCount(); ++c)
            change << (read->Fields(c).IsNull() ? "<null>" : read->Fields(c).Text());
        changes << change;
    }
    return changes;
}

using AdminRun = fixture::ToolRun;
using fixture::Admin;

// An empty schema of its own on the test server; the connection string that reaches it.
QString EmptyServerSchema(const QString& name) {
    PGconn* conn = PQconnectdb(fixture::TestServer().toUtf8().constData());
    PQclear(PQexec(conn, "SET client_min_messages = warning"));
    PQclear(PQexec(conn, QString("DROP SCHEMA IF EXISTS %1 CASCADE; CREATE SCHEMA %1")
                             .arg(name)
                             .toUtf8()
                             .constData()));
    PQfinish(conn);
    return fixture::TestServer() + QString(" options='-c search_path=%1'").arg(name);
}

// One value read straight from the test server, past the data layer.
QString ServerValue(const QString& sql) {
    PGconn* conn = PQconnectdb(fixture::TestServer().toUtf8().constData());
    PGresult* result = PQexec(conn, sql.toUtf8().constData());
    const QString value = PQntuples(result) > 0 ? QString::fromUtf8(PQgetvalue(result, 0, 0))
                                                : QString::fromUtf8(PQresultErrorMessage(result));
    PQclear(result);
    PQfinish(conn);
    return value;
}

// A role of the test server, made once for every test that needs it.
void MakeRole(const QString& name, const QString& attributes) {
    ServerValue(QString("DO $$ BEGIN IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = '%1') "
                        "THEN CREATE ROLE %1 %2; END IF; END $$")
                    .arg(name, attributes));
}

// The state a statement run straight on the server leaves: its SQLSTATE, empty when it ran.
QString ServerRefusal(PGconn* conn, const QString& sql) {
    PGresult* result = PQexec(conn, sql.toUtf8().constData());
    const char* state = PQresultErrorField(result, PG_DIAG_SQLSTATE);
    const QString refusal = state ? QString::fromLatin1(state) : QString();
    PQclear(result);
    return refusal;
}

// A desk's settings file in `home`, as its technician writes it by hand: the server, and
// the password the desk signs in with.
QString WriteDeskSettings(const QString& home, const QString& server) {
    const QString file = home + "/config/Quillon/Quillon.conf";
    QDir().mkpath(home + "/config/Quillon");
    QSettings settings(file, QSettings::IniFormat);
    settings.setValue("DatabaseServer", server);
    settings.setValue("DatabasePassword", "Desk pw 1");
    settings.sync();
    return file;
}

// Runs scripts/test-server quietly; its exit code.
int TestServerScript(const QStringList& args) {
    QProcess script;
    script.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    script.start(QUILLON_TEST_SERVER_SCRIPT, args);
    script.waitForFinished(120000);
    return script.exitStatus() == QProcess::NormalExit ? script.exitCode() : -1;
}

}  // namespace

class TestEngines : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void initTestCase() {
        fixture::UseTemporaryEnvironment();
        qInfo("engine: %s", fixture::OnServer() ? "server" : "file");
    }

    void statusTexts_data() {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("returnsRowSet");
        QTest::newRow("delete") << "delete from course_Form where course_Name=?"
                                << QStringList{"数学"} << "delete query successful" << false;
        QTest::newRow("Delete") << "Delete from course_Form" << QStringList{}
                                << "Delete query successful" << false;
        QTest::newRow("insert") << "insert into class_Form values (?, ?, ?, ?)"
                                << QStringList{"C9", "九班", "李", ""} << "insert query successful"
                                << false;
        QTest::newRow("update") << "update course_Form set course_Rem=? where course_Name=?"
                                << QStringList{"x", "语文"} << "update query successful" << false;
        QTest::newRow("trailing spaces read normally")
            << "select * from course_Form   " << QStringList{} << "查询到2 条记录 " << true;
        QTest::newRow("leading space is an action")
            << " select * from course_Form" << QStringList{} << " query successful" << false;
        QTest::newRow("empty table counts 0")
            << "select * from prize_Form" << QStringList{} << "查询到0 条记录 " << true;
        QTest::newRow("numbered markers")
            << "select * from course_Form where course_Name=?1 or course_Rem=?1"
            << QStringList{"数学"} << "查询到1 条记录 " << true;
    }
    void statusTexts() {
        QFETCH(QString, statement);
        QFETCH(QStringList, values);
        QFETCH(QString, status);
        QFETCH(bool, returnsRowSet);
        fixture::EngineDatabase db;
        db.Exec("insert into course_Form values ('数学', ''), ('语文', '')");
        QString message = "stale";
        auto rowSet = RunQuery(statement, values, message);
        QCOMPARE(message, status);
        QCOMPARE(rowSet != nullptr, returnsRowSet);
        if (rowSet) QCOMPARE(rowSet->AtEnd(), status.contains("查询到0 "));
    }

    // The engine's own words follow the prefix; nothing is written.
    void failures_data() {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<QString>("words");
        QTest::newRow("empty statement") << "" << QStringList{} << "";
        QTest::newRow("unknown table")
            << "select * from nothing_Form" << QStringList{} << "nothing_form";
        QTest::newRow("bad action")
            << "delete from nothing_Form" << QStringList{} << "nothing_form";
        QTest::newRow("values without markers")
            << "select * from user_Form" << QStringList{"x"} << "";
        QTest::newRow("two statements")
            << "delete from class_Form; delete from user_Form" << QStringList{} << "";
    }
    void failures() {
        QFETCH(QString, statement);
        QFETCH(QStringList, values);
        QFETCH(QString, words);
        fixture::EngineDatabase db;
        QString status;
        auto rowSet = RunQuery(statement, values, status);
        QVERIFY(!rowSet);
        QVERIFY2(status.startsWith("查询错误: ") && status.size() > 8, qPrintable(status));
        QVERIFY2(status.contains(words, Qt::CaseInsensitive), qPrintable(status));
        QVERIFY(IsFailure(status));
        QCOMPARE(db.Value("select count(*) from user_Form"), "1");
    }

    void boundValuesTravelUnchanged_data() {
        QTest::addColumn<QString>("value");
        QTest::newRow("apostrophes") << "O'Brien's";
        QTest::newRow("would end a spliced text") << "x' or '1'='1";
        QTest::newRow("question mark and dollar") << "? $1 ?2";
        QTest::newRow("backslash, tab, line break") << "a\\b\tc\nd";
        QTest::newRow("Chinese") << "三年级（2）班";
    }
    void boundValuesTravelUnchanged() {
        QFETCH(QString, value);
        fixture::EngineDatabase db;
        QString status;
        RunQuery("insert into course_Form values (?, ?)", {"c", value}, status);
        QCOMPARE(status, "insert query successful");
        auto rows = RunQuery("select * from course_Form where course_Rem=?", {value}, status);
        QVERIFY2(rows, qPrintable(status));
        QCOMPARE(status, "查询到1 条记录 ");
        QCOMPARE(rows->Fields("course_Rem").Text(), value);
        QCOMPARE(db.Value("select course_Rem from course_Form"), value);
    }

    void equalityIgnoresLetterCase_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("found");
        QTest::newRow("other case") << "Abc"
                                    << "aBC" << true;
        QTest::newRow("other letters") << "Abc"
                                       << "abd" << false;
        QTest::newRow("Chinese") << "一班"
                                 << "一班" << true;
        QTest::newRow("a blank is no letter case") << "a1 "
                                                   << "A1" << false;
        // Only the letters A to Z have a case to ignore; every other character is itself.
        QTest::newRow("full-width letters") << "ＶＢ程序"
                                            << "VB程序" << false;
        QTest::newRow("full-width against other case") << "Ａ1"
                                                       << "a1" << false;
        QTest::newRow("full-width case") << "ａ1"
                                         << "Ａ1" << false;
        QTest::newRow("accented letters' case") << "É"
                                                << "é" << false;
        QTest::newRow("an accent") << "e"
                                   << "é" << false;
        QTest::newRow("a ligature") << "ﬁ"
                                    << "fi" << false;
        QTest::newRow("an invisible mark") << "a\u200b1"
                                           << "a1" << false;
        QTest::newRow("ASCII case beside Chinese") << "vb程序"
                                                   << "VB程序" << true;
    }
    void equalityIgnoresLetterCase() {
        QFETCH(QString, stored);
        QFETCH(QString, typed);
        QFETCH(bool, found);
        fixture::EngineDatabase db;
        db.Exec("insert into class_Form values ($1, 'n', 't', '')", {stored});
        QString status;
        auto rows = RunQuery(kFindClass, {typed}, status);
        QVERIFY2(rows, qPrintable(status));
        QCOMPARE(!rows->AtEnd(), found);
        rows =
            RunQuery("select DISTINCT class_NO from class_Form where class_NO=?", {typed}, status);
        QCOMPARE(status, found ? "查询到1 条记录 " : "查询到0 条记录 ");
    }

    // A delete of one course from a class's list, a query "other than", and a list of distinct
    // courses treat a text that differs in more than ASCII letter case as another text.
    void textsOfOtherWidthStayApart() {
        fixture::EngineDatabase db;
        const QStringList courses{"VB程序", "vb程序", "ＶＢ程序", "Ａ1"};
        for (const QString& course : courses) {
            db.Exec("insert into class_Cour values ('C1', $1)", {course});
            db.Exec("insert into score_Form values ($1, 'p', 'C1', 'S1', $2, '80')",
                    {"K" + course, course});
        }
        QString status;
        RunQuery("delete from class_Cour where class_NO=? and course_Name=?", {"C1", "VB程序"},
                 status);
        QCOMPARE(status, "delete query successful");
        RunQuery("delete from class_Cour where class_NO=? and course_Name=?", {"C1", "a1"}, status);
        QCOMPARE(db.Rows("select course_Name from class_Cour order by course_Name"),
                 (QList<QStringList>{{"Ａ1"}, {"ＶＢ程序"}}));
        auto rows = RunQuery(data::ForEngine(kCoursesOfClass), {"C1"}, status);
        QCOMPARE(status, "查询到3 条记录 ");
        rows = RunQuery(data::ForEngine(kScoredCourses), {}, status);
        QCOMPARE(status, "查询到3 条记录 ");
        rows = RunQuery("select * from score_Form where score_Cou<>? and score_Cla=?",
                        {"vb程序", "C1"}, status);
        QCOMPARE(status, "查询到2 条记录 ");
        rows = RunQuery("select * from score_Form where score_NO=?", {"kvb程序"}, status);
        QCOMPARE(status, "查询到2 条记录 ");
    }

    // A list of distinct texts comes in the order of its texts on either engine, whatever the
    // order the rows were written in.
    void distinctTextsComeInTheirOrder() {
        fixture::EngineDatabase db;
        const QStringList written{"英语", "b2", "数学", "A1", "b2", "a1"};
        for (int i = 0; i < written.size(); ++i)
            db.Exec("insert into score_Form values ($1, 'p', 'C1', 'S1', $2, '80')",
                    {QString("K%1").arg(i), written.at(i)});
        const QStringList expected{"A1", "b2", "数学", "英语"};
        const std::pair<data::EngineStatement, QStringList> lists[] = {{kCoursesOfClass, {"C1"}},
                                                                       {kScoredCourses, {}}};
        for (const auto& [statement, values] : lists) {
            QString status;
            auto rows = RunQuery(data::ForEngine(statement), values, status);
            QVERIFY2(rows, qPrintable(status));
            QStringList listed;
            for (; !rows->AtEnd(); rows->MoveNext()) listed << rows->Fields(0).Text();
            // "A1" and "a1" are one text; either spelling stands for both.
            listed.replaceInStrings(QRegularExpression("^a1$"), "A1");
            QCOMPARE(listed, expected);
        }
    }

    // The accounts screen tells names apart by every byte when it must.
    void byteWiseComparisonWhenAsked_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("found");
        QTest::newRow("same bytes") << "admin" << true;
        QTest::newRow("other case") << "ADMIN" << false;
    }
    void byteWiseComparisonWhenAsked() {
        QFETCH(QString, typed);
        QFETCH(bool, found);
        fixture::EngineDatabase db;
        QString status;
        auto rows =
            RunQuery("select * from user_Form where user_ID=?1 and user_ID=?1 collate \"C\"",
                     {typed}, status);
        QVERIFY2(rows, qPrintable(status));
        QCOMPARE(!rows->AtEnd(), found);
    }

    void datesAreStoredAsYearMonthDay_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");  // empty: refused
        QTest::newRow("dashes, short parts") << "2005-1-2"
                                             << "2005-01-02";
        QTest::newRow("slashes") << "2005/01/02"
                                 << "2005-01-02";
        QTest::newRow("Chinese") << "2005年1月2日"
                                 << "2005-01-02";
        QTest::newRow("no such day") << "2005-02-30"
                                     << "";
        QTest::newRow("no date") << "soon"
                                 << "";
    }
    void datesAreStoredAsYearMonthDay() {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        fixture::EngineDatabase db;
        QString status;
        const bool saved = Append("student_Form", Student("S1", typed), status);
        QCOMPARE(saved, !stored.isEmpty());
        if (!saved) {
            QVERIFY2(IsFailure(status), qPrintable(status));
            QCOMPARE(db.Value("select count(*) from student_Form"), "0");
            return;
        }
        auto rows = RunQuery("select * from student_Form where student_Bir=?", {stored}, status);
        QVERIFY2(rows && !rows->AtEnd(), qPrintable(status));
        QCOMPARE(rows->Fields("student_Bir").Type(), data::kTypeDate);
        QCOMPARE(rows->Fields("student_Bir").Text(), stored);
        QCOMPARE(rows->Fields("student_Name").Type(), data::kTypeText);
        rows = RunQuery("select * from user_Form", {}, status);
        QCOMPARE(rows->Fields("user_Date").Type(), data::kTypeDateTime);
        QVERIFY(data::ParseDateTimeText(rows->Fields("user_Date").Text()));
    }

    void rowSetOperations() {
        fixture::EngineDatabase db;
        db.Exec("insert into class_Form values ('C1', ' 一班 ', '王', NULL)");
        QString status;
        auto rows = RunQuery("select * from class_Form", {}, status);
        QVERIFY2(rows, qPrintable(status));
        QCOMPARE(rows->FieldCount(), 4);
        QCOMPARE(rows->RecordCount(), 1);
        QCOMPARE(rows->Fields(0).Name(), "class_NO");
        QCOMPARE(rows->Fields("CLASS_NAME").Text(), " 一班 ");
        QCOMPARE(rows->Fields(1).Trimmed(), "一班");
        QVERIFY(rows->Fields("class_Rem").IsNull());
        QCOMPARE(rows->Fields("class_Rem").Text(), "");
        QVERIFY(!rows->Fields("class_Rem").Value().isValid());
        rows->MoveNext();
        QVERIFY(rows->AtEnd());
        // Appending to a narrowed row set is refused, as on the file.
        rows = RunQuery(kFindClass, {"C1"}, status);
        rows->AddNew();
        QVERIFY(!rows->Update(status));
        QVERIFY(IsFailure(status));
    }

    // A result read whole in one run holds the same rows, in the same order, and gives the
    // same count and status as the counted read, with few groups and with more than are read
    // at opening; a failing statement fails alike.
    void wholeReadMatchesTheCountedRead_data() {
        QTest::addColumn<int>("classes");
        QTest::newRow("few groups") << 3;
        QTest::newRow("more groups than read at opening") << 300;
    }
    void wholeReadMatchesTheCountedRead() {
        QFETCH(int, classes);
        fixture::EngineDatabase db;
        int score = 0;
        for (int c = 0; c < classes; ++c)
            for (const char* value : {"80", "80", "缺考"})
                db.Exec(
                    "insert into score_Form values ($1, 'p', $2, 'S1', 'm', $3)",
                    {QString("K%1").arg(++score), QString("C%1").arg(c, 3, 10, QChar('0')), value});
        const QString grouped =
            "select score_Cla, score_Val, count(*) from score_Form where score_Per=? "
            "group by score_Cla, score_Val order by score_Cla, score_Val";
        QString counted;
        auto expected = RunQuery(grouped, {"p"}, counted);
        QString whole;
        auto rows = data::RunQueryWhole(grouped, {"p"}, whole);
        QVERIFY2(rows && expected, qPrintable(whole));
        QCOMPARE(whole, QString("查询到%1 条记录 ").arg(2 * classes));
        QCOMPARE(whole, counted);
        QCOMPARE(rows->RecordCount(), expected->RecordCount());
        int read = 0;
        for (; !expected->AtEnd(); expected->MoveNext(), rows->MoveNext(), ++read) {
            QVERIFY(!rows->AtEnd());
            for (int f = 0; f < 3; ++f)
                QCOMPARE(rows->Fields(f).Text(), expected->Fields(f).Text());
        }
        QVERIFY(rows->AtEnd());
        QCOMPARE(read, 2 * classes);
        QVERIFY(!rows->ReadFailed());

        rows = data::RunQueryWhole("select * from nothing_Form", {}, whole);
        QVERIFY(!rows);
        QVERIFY2(IsFailure(whole) && whole.contains("nothing_form", Qt::CaseInsensitive),
                 qPrintable(whole));
    }

    // A read of more rows than are read at opening holds every row as the engine gives it, in
    // its order, nulls as nulls; a whole read that finds nothing still names its columns.
    void aLongReadHoldsEveryRowInOrder() {
        fixture::EngineDatabase db;
        constexpr int kScores = 700;
        for (int n = 0; n < kScores; ++n)
            db.Exec("insert into score_Form values ($1, 'p', 'C1', $2, '数学', " +
                        QString(n % 7 == 3 ? "NULL" : "$3") + ")",
                    n % 7 == 3 ? QStringList{QString("K%1").arg(n, 4, 10, QChar('0')),
                                             QString("S%1").arg(n % 13)}
                               : QStringList{QString("K%1").arg(n, 4, 10, QChar('0')),
                                             QString("S%1").arg(n % 13), QString::number(n % 101)});
        const QString ordered = "select * from score_Form order by score_Stu, score_NO desc";
        const QList<QStringList> expected = db.Rows(
            "select score_NO, score_Per, score_Cla, score_Stu, score_Cou, coalesce(score_Val, "
            "'-') from score_Form order by score_Stu, score_NO desc");
        QCOMPARE(expected.size(), kScores);
        QString status;
        auto rows = RunQuery(ordered, {}, status);
        QVERIFY2(rows, qPrintable(status));
        QCOMPARE(rows->RecordCount(), kScores);
        QList<QStringList> read;
        for (; !rows->AtEnd(); rows->MoveNext()) {
            QStringList row;
            for (int f = 0; f < 5; ++f) row << rows->Fields(f).Text();
            row << (rows->Fields(5).IsNull() ? QString("-") : rows->Fields(5).Text());
            read << row;
        }
        QVERIFY(!rows->ReadFailed());
        QCOMPARE(read, expected);

        rows = data::RunQueryWhole("select * from score_Form where score_Per=?", {"none"}, status);
        QVERIFY2(rows, qPrintable(status));
        QVERIFY(rows->AtEnd());
        QCOMPARE(rows->FieldCount(), 6);
        QCOMPARE(rows->Fields(5).Name(), "score_Val");
    }

    // A statement read again and again is kept prepared (on the file's kept connection, on
    // the server's session); a table that changed its columns in between is read as it
    // stands now.
    void aStatementReadAgainSeesTheTableAsItStands() {
        fixture::EngineDatabase db;
        db.Exec("insert into class_Form values ('C1', '一班', '王', NULL)");
        const QString all = "select * from class_Form where class_NO=?";
        QString status;
        for (int run = 0; run < 3; ++run) {
            auto rows = RunQuery(all, {"C1"}, status);
            QVERIFY2(rows && !rows->AtEnd(), qPrintable(status));
            QCOMPARE(rows->FieldCount(), 4);
        }
        db.Exec("alter table class_Form add column class_Room text");
        db.Exec("update class_Form set class_Room = '201'");
        auto rows = RunQuery(all, {"C1"}, status);
        QVERIFY2(rows && !rows->AtEnd(), qPrintable(status));
        QCOMPARE(rows->FieldCount(), 5);
        QCOMPARE(rows->Fields(4).Text(), "201");
        QCOMPARE(rows->Fields(1).Text(), "一班");
    }

    // A modify is a delete and an append; a failed append keeps the old row.
    void failedStepRollsBack_data() {
        QTest::addColumn<int>("lock");
        QTest::newRow("deferred") << int(Transaction::Deferred);
        QTest::newRow("write") << int(Transaction::Write);
    }
    void failedStepRollsBack() {
        QFETCH(int, lock);
        fixture::EngineDatabase db;
        db.Exec(
            "insert into student_Form values ('S1', '旧', '男', '2005-01-01', 'C1', '', "
            "'2020-09-01', '', '')");
        QString status;
        {
            Transaction transaction(static_cast<Transaction::Lock>(lock));
            RunQuery("delete from student_Form where student_NO=?", {"S1"}, status);
            QCOMPARE(status, "delete query successful");
            QVERIFY(!Append("student_Form", Student("S1", "2005-02-30"), status));
            QVERIFY(transaction.Failed());
            QVERIFY(!transaction.Commit(status));
        }
        QVERIFY2(IsFailure(status), qPrintable(status));
        QCOMPARE(db.Rows("select student_Name from student_Form"), QList<QStringList>{{"旧"}});
        // Nothing of the transaction outlives it.
        auto rows = RunQuery(kFindStudent, {"s1"}, status);
        QVERIFY2(rows && !rows->AtEnd(), qPrintable(status));
    }

    void tallyCountsTheLargeTables() {
        fixture::EngineDatabase db;
        db.Exec(
            "with recursive n(i) as (select 1 union all select i + 1 from n where i < 300) "
            "insert into score_Form select 'K' || (1000 + i), 'p', 'c', 's', 'k', i from n");
        QString status;
        auto rows = RunQuery("select * from score_Form", {}, status);
        QCOMPARE(status, "查询到300 条记录 ");
        QVERIFY(!rows->RowsLoaded());
        int read = 0;
        QString last;
        for (; !rows->AtEnd(); rows->MoveNext(), ++read) last = rows->Fields(0).Text();
        QCOMPARE(read, 300);
        QCOMPARE(last, "K1300");
        // The count stays exact whoever changes the table, and in any letter case.
        db.Exec("delete from score_Form where score_NO > 'K1290'");
        RunQuery("select * from SCORE_FORM", {}, status);
        QCOMPARE(status, "查询到290 条记录 ");
        RunQuery("select * from score_Form where score_NO <= ?", {"K1280"}, status);
        QCOMPARE(status, "查询到280 条记录 ");
        QVERIFY(Append("score_Form", {"K2000", "p", "c", "s", "k", "1"}, status));
        RunQuery("select * from score_Form", {}, status);
        QCOMPARE(status, "查询到291 条记录 ");
    }

    // A long write on one desk holds nothing that another desk's add waits for: while a bulk
    // write stands open, another desk adds a student (allowed to wait a second at most) and
    // commits; the tally stays exact inside the add's transaction, after it, and after the
    // bulk write. Many small writes later, the tally's rows are folded and still exact.
    void aLongWriteBlocksNoOtherAdd() {
        if (!fixture::OnServer()) QSKIP("the file has one writer at a time by design");
        fixture::EngineDatabase db;
        const QString rows =
            "insert into student_Form select '%1' || i, 'n', '男', '2005-01-01', 'C1', '', "
            "'2020-09-01', '', '' from generate_series(1, %2) as i";
        db.Exec(rows.arg("B").arg(300));
        PGconn* bulk = PQconnectdb(db.server().toUtf8().constData());
        QCOMPARE(PQstatus(bulk), CONNECTION_OK);
        const auto run = [&](const QString& sql) {
            PGresult* result = PQexec(bulk, sql.toUtf8().constData());
            const QString outcome = PQresultStatus(result) == PGRES_COMMAND_OK
                                        ? QString::fromLatin1(PQcmdStatus(result))
                                        : QString::fromUtf8(PQresultErrorMessage(result));
            PQclear(result);
            return outcome;
        };
        QCOMPARE(run("BEGIN ISOLATION LEVEL SERIALIZABLE"), "BEGIN");
        QCOMPARE(run(rows.arg("L").arg(2000)), "INSERT 0 2000");
        QVERIFY(data::SetDatabaseServer(
            QString(db.server()).replace("options='", "options='-c lock_timeout=1000 ")));
        QString status;
        bool added = false;
        {
            Transaction transaction(Transaction::Write);
            auto found = RunQuery(kFindStudent, {"S1"}, status);
            QVERIFY2(found && found->AtEnd(), qPrintable(status));
            found.reset();
            added = Append("student_Form", Student("S1", "2005-01-01"), status);
            RunQuery("select * from student_Form", {}, status);
            QCOMPARE(status, "查询到301 条记录 ");
            added = transaction.Commit(status) && added;
        }
        QVERIFY2(added, qPrintable(status));
        RunQuery("select * from student_Form", {}, status);
        QCOMPARE(status, "查询到301 条记录 ");
        QCOMPARE(run("COMMIT"), "COMMIT");
        PQfinish(bulk);
        RunQuery("select * from student_Form", {}, status);
        QCOMPARE(status, "查询到2301 条记录 ");
        for (int add = 0; add < 80; ++add)
            QVERIFY(Append("student_Form", Student(QString("M%1").arg(add), "2005-01-01"), status));
        RunQuery("select * from student_Form", {}, status);
        QCOMPARE(status, "查询到2381 条记录 ");
        QVERIFY(data::SetDatabaseServer(db.server()));
        QCOMPARE(db.Value("select count(*) from student_Form"), "2381");
        QVERIFY(
            db.Value("select count(*) from tally_Form where table_Name = 'student_Form'").toInt() <=
            65);
    }

    // Another desk changes the row that a unit of work has read, before the work writes it:
    // on the server the work runs again, on what that desk committed, and after its last run
    // gives up with the collision as its failure, nothing of its own kept.
    void collidedWorkRunsAgain_data() {
        QTest::addColumn<int>("collisions");
        QTest::newRow("once") << 1;
        QTest::newRow("every run") << data::kUnitOfWorkRuns;
    }
    void collidedWorkRunsAgain() {
        if (!fixture::OnServer()) QSKIP("the file's write lock keeps every other desk out");
        QFETCH(int, collisions);
        fixture::EngineDatabase db;
        db.Exec("insert into class_Form values ('C1', '一班', '王', '')");
        int runs = 0;
        QString status;
        data::Failure failure;
        const bool kept = RunUnitOfWork(
            [&] {
                ++runs;
                auto found = RunQuery(kFindClass, {"C1"}, status, failure);
                if (!found || found->AtEnd()) return false;
                const QString teacher = found->Fields(2).Text();
                found->Close();
                if (runs <= collisions)
                    db.Exec("update class_Form set class_Tea = $1 where class_NO = 'C1'",
                            {QString("李%1").arg(runs)});
                RunQuery("update class_Form set class_Rem=? where class_NO=?", {teacher, "C1"},
                         status, failure);
                return !IsFailure(status);
            },
            status, failure, Transaction::Write);
        const bool givenUp = collisions >= data::kUnitOfWorkRuns;
        QCOMPARE(runs, givenUp ? data::kUnitOfWorkRuns : collisions + 1);
        QCOMPARE(kept, !givenUp);
        QCOMPARE(db.Value("select class_Tea from class_Form"), QString("李%1").arg(collisions));
        // The remark is the teacher as the run that counted read it: the other desk's.
        QCOMPARE(db.Value("select class_Rem from class_Form"),
                 givenUp ? QString() : QString("李%1").arg(collisions));
        if (givenUp) {
            QVERIFY2(IsFailure(status), qPrintable(status));
            QVERIFY2(failure.Kind() == data::FailureKind::Collided, qPrintable(status));
        }
    }

    // A unit of work inside a running transaction runs once: the outermost one decides, and
    // the thin form runs its statements once, so that a collision fails it.
    void joinedWorkLeavesTheCollisionToTheOutermost() {
        if (!fixture::OnServer()) QSKIP("the file's write lock keeps every other desk out");
        fixture::EngineDatabase db;
        db.Exec("insert into class_Form values ('C1', '一班', '王', '')");
        int runs = 0;
        QString status;
        data::Failure failure;
        bool kept = true;
        {
            Transaction transaction(Transaction::Write);
            kept = RunUnitOfWork(
                [&] {
                    ++runs;
                    auto found = RunQuery(kFindClass, {"C1"}, status, failure);
                    if (!found) return false;
                    found->Close();
                    db.Exec("update class_Form set class_Tea = '李' where class_NO = 'C1'");
                    RunQuery("update class_Form set class_Rem='x' where class_NO='C1'", {}, status,
                             failure);
                    return !IsFailure(status);
                },
                status, failure, Transaction::Write);
            QVERIFY(!transaction.Commit(status, failure));
        }
        QCOMPARE(runs, 1);
        QVERIFY(!kept);
        QVERIFY2(failure.Kind() == data::FailureKind::Collided, qPrintable(status));
        QCOMPARE(db.Value("select class_Tea || '/' || class_Rem from class_Form"), "李/");
    }

    // Two desks add the same class at the same moment: one row, and the other desk is told
    // (taken, or the failure warning); each desk's own class at that moment is added. A
    // modify racing a delete never stores a score twice.
    void twoClientsRace() {
        fixture::EngineDatabase db;
        for (int round = 0; round < kRounds; ++round)
            db.Exec("insert into score_Form values ($1, 'p', 'c', 'x', 'm', '50')",
                    {QString("S%1").arg(round)});
        const QString target =
            db.server().isEmpty() ? "file:" + db.folder() : "server:" + db.server();
        QTemporaryDir meetings;
        QProcess desks[2];
        for (int desk = 0; desk < 2; ++desk)
            desks[desk].start(QCoreApplication::applicationFilePath(),
                              {kChildFlag, target, meetings.path(), QString::number(desk)});
        QString outcomes[2];
        QString changes[2];
        for (int desk = 0; desk < 2; ++desk) {
            QVERIFY(desks[desk].waitForFinished(120000));
            QCOMPARE(desks[desk].exitCode(), 0);
            const QStringList lines =
                QString::fromLatin1(desks[desk].readAllStandardOutput()).split('\n');
            outcomes[desk] = lines.value(0);
            changes[desk] = lines.value(1);
            QCOMPARE(outcomes[desk].size(), kRounds);
            QCOMPARE(changes[desk].size(), kRounds);
            qInfo("desk %d: %s %s", desk, qPrintable(outcomes[desk]), qPrintable(changes[desk]));
        }
        for (int round = 0; round < kRounds; ++round) {
            const QString pair = QString(outcomes[0][round]) + outcomes[1][round];
            QVERIFY2(pair.count('A') == 1,
                     qPrintable(QString("round %1: %2").arg(round).arg(pair)));
        }
        QCOMPARE(db.Value("select count(*) from class_Form"), QString::number(3 * kRounds));
        QCOMPARE(db.Value("select count(*) from (select class_NO from class_Form group by "
                          "class_NO having count(*) > 1) as twice"),
                 "0");
        QCOMPARE(db.Value("select count(*) from (select score_NO from score_Form group by "
                          "score_NO having count(*) > 1) as twice"),
                 "0");
        // A modify is told unless it came before the delete, and never brings a deleted score
        // back: the score stands only when the delete failed, modified only when the modify
        // said so.
        for (int round = 0; round < kRounds; ++round) {
            const QChar modify = changes[0][round];
            const QChar removed = changes[1][round];
            const QString pair = QString(modify) + removed;
            const QString what = QString("round %1: %2").arg(round).arg(pair);
            QVERIFY2(removed != 'n', qPrintable(what));
            QVERIFY2(removed != 'm' || modify == 'M', qPrintable(what));
            QVERIFY2(modify != 'G' || removed == 'o', qPrintable(what));
            QVERIFY2(modify != 'M' || removed == 'm' || removed == 'F', qPrintable(what));
            const QString left = removed != 'F' ? "" : modify == 'M' ? "99" : "50";
            QCOMPARE(db.Value("select coalesce(max(score_Val), '') from score_Form where "
                              "score_NO = $1",
                              {QString("S%1").arg(round)}),
                     left);
        }
    }

    // The server stops between a desk's check and its write: the warning, no success,
    // nothing half written; once the server is back the next statement works.
    void serverStoppedMidAction() {
        if (!fixture::OnServer()) QSKIP("the file has no server to stop");
        QTemporaryDir state;
        QCOMPARE(TestServerScript({"start", state.path()}), 0);
        QFile conninfo(state.path() + "/conninfo");
        QVERIFY(conninfo.open(QIODevice::ReadOnly));
        {
            fixture::EngineDatabase db(QString::fromUtf8(conninfo.readAll()).trimmed());
            QString status;
            data::Failure failure;
            QVERIFY(RunQuery(kFindClass, {"C1"}, status));  // a kept connection now
            {
                Transaction transaction(Transaction::Write);
                auto found = RunQuery(kFindClass, {"C1"}, status);
                QVERIFY2(found && found->AtEnd(), qPrintable(status));
                RunQuery("delete from class_Form where class_NO=?", {"C0"}, status);
                QCOMPARE(TestServerScript({"halt", state.path()}), 0);
                QVERIFY(!Append("class_Form", {"C1", "一班", "王", ""}, status, failure));
                QVERIFY2(failure.MakesUnreachable(), qPrintable(status));
                QVERIFY(!transaction.Commit(status));
            }
            QVERIFY2(status.startsWith("查询错误: 无法连接数据库服务器"), qPrintable(status));
            // While it is away every statement fails alike.
            QVERIFY(!RunQuery("select * from class_Form", {}, status, failure));
            QVERIFY2(failure.MakesUnreachable(), qPrintable(status));
            QCOMPARE(TestServerScript({"resume", state.path()}), 0);
            auto rows = RunQuery("select * from class_Form", {}, status);
            QVERIFY2(rows, qPrintable(status));
            QCOMPARE(status, "查询到0 条记录 ");
            QVERIFY(Append("class_Form", {"C1", "一班", "王", ""}, status));
            QCOMPARE(db.Value("select count(*) from class_Form"), "1");
        }
        QCOMPARE(TestServerScript({"stop", state.path()}), 0);
    }

    // A school's file to a server and back: every row of every table, in every column, with
    // the texts a copy could spoil (tabs, line breaks, backslashes, empty against null).
    void copyBothWaysGivesEqualTables() {
        if (!fixture::OnServer()) QSKIP("a copy needs the test server");
        fixture::TempDatabase school;
        school.Exec(
            "insert into class_Form values ('C1', '一班\t\"甲\"', '王\\老师', NULL), "
            "('C2', '', 'a\r\nb', 'it''s')");
        school.Exec(
            "insert into student_Form values ('S1', '张三', '男', '2005-01-02', 'C1', "
            "NULL, '2020-09-01', '北京\n东城', '')");
        school.Exec(
            "insert into course_Form values ('数学', NULL), ('VB程序', ''), ('ＶＢ程序', '')");
        school.Exec(
            "insert into class_Cour values ('C1', '数学'), ('C1', 'VB程序'), ('C1', 'ＶＢ程序')");
        school.Exec("insert into score_Form values ('K1', '2024', 'C1', 'S1', '数学', '85.5')");
        school.Exec("insert into prize_Form values ('三好学生', '')");
        school.Exec("insert into prize_Stud values ('P1', 'S1', '2024-06-01', '三好学生')");
        const QList<QStringList> before = EveryRow();
        QCOMPARE(before.size(), 13);
        const QList<QStringList> history = EveryChange();
        QCOMPARE(history.size(), 13);  // the first account and the twelve rows above

        QTemporaryDir home;
        const QString server =
            EmptyServerSchema(QString("copy%1").arg(QCoreApplication::applicationPid()));
        AdminRun run =
            Admin({"copy", "--from-file", school.folder(), "--to-server", server}, home.path());
        QVERIFY2(run.exitCode == 0, qPrintable(run.output));
        QVERIFY2(run.output.contains("student_Form 1"), qPrintable(run.output));
        // A second copy into the same database would mix two schools: refused.
        run = Admin({"copy", "--from-file", school.folder(), "--to-server", server}, home.path());
        QVERIFY2(run.exitCode != 0, qPrintable(run.output));

        const QString back = home.path() + "/back";
        run = Admin({"copy", "--from-server", server, "--to-file", back}, home.path());
        QVERIFY2(run.exitCode == 0, qPrintable(run.output));
        // The server's history has no chain; the file's starts whole at the copy.
        run = Admin({"verify", "--data-dir", back}, home.path());
        QVERIFY2(run.exitCode == 0, qPrintable(run.output));

        QVERIFY(data::SetDatabaseServer(server));
        const QList<QStringList> onServer = EveryRow();
        const QList<QStringList> historyOnServer = EveryChange();
        QVERIFY(data::SetDatabaseServer({}));
        data::CloseServerConnections();
        data::SetDataFolder(back);
        const QList<QStringList> after = EveryRow();
        const QList<QStringList> historyAfter = EveryChange();
        data::SetDataFolder(school.folder());
        // The history comes along as it was, and the copies themselves are no changes.
        QCOMPARE(historyOnServer, history);
        QCOMPARE(historyAfter, history);
        QCOMPARE(onServer, before);
        QCOMPARE(after, before);
        // The signed-in account came along too, and the program signs in with it.
        const auto account = std::find_if(after.begin(), after.end(), [](const QStringList& row) {
            return row.value(0) == "user_Form";
        });
        QVERIFY(account != after.end());
        QCOMPARE(account->value(1), QString(fixture::kUser));
        // Both twins stand on the server, and a delete of one leaves the other.
        QVERIFY(data::SetDatabaseServer(server));
        QString status;
        RunQuery("delete from class_Cour where class_NO=? and course_Name=?", {"C1", "VB程序"},
                 status);
        QCOMPARE(status, "delete query successful");
        QCOMPARE(ServerValue(QString("select string_agg(course_Name, ',' order by course_Name) "
                                     "from %1.class_Cour")
                                 .arg(server.section("search_path=", 1).section('\'', 0, 0))),
                 "ＶＢ程序,数学");
        QVERIFY(data::SetDatabaseServer({}));
    }

    // A server whose table would not keep the rows as the file holds them (a column made there
    // by hand with another type, a trigger of its own that changes rows): the copy compares
    // every row, as a whole, and keeps nothing. The counts stay the same in each case.
    void copyRefusesWhatTheServerWouldChange_data() {
        QTest::addColumn<QStringList>("change");
        const auto afterCopy = [](const char* statement) {
            return QStringList{
                QString("CREATE FUNCTION changed_rows() RETURNS trigger LANGUAGE plpgsql AS $$ "
                        "BEGIN %1; RETURN NULL; END $$")
                    .arg(statement),
                "CREATE TRIGGER changed AFTER INSERT ON class_Form FOR EACH STATEMENT EXECUTE "
                "FUNCTION changed_rows()"};
        };
        QTest::newRow("a column of another type")
            << QStringList{"ALTER TABLE class_Form ALTER class_Rem TYPE char(4)"};
        QTest::newRow("two rows' teachers exchanged") << afterCopy(
            "UPDATE class_Form SET class_Tea = CASE class_Tea WHEN '王' THEN '李' "
            "ELSE '王' END");
        QTest::newRow("one row in place of another") << afterCopy(
            "UPDATE class_Form SET class_NO = 'C1', class_Name = '一班', class_Tea "
            "= '王', class_Rem = 'a ' WHERE class_NO = 'C2'");
    }
    void copyRefusesWhatTheServerWouldChange() {
        QFETCH(QStringList, change);
        if (!fixture::OnServer()) QSKIP("a copy needs the test server");
        fixture::TempDatabase school;
        school.Exec("insert into class_Form values ('C1', '一班', '王', 'a ')");
        school.Exec("insert into class_Form values ('C2', '二班', '李', 'b ')");
        QTemporaryDir home;
        const QString schema = QString("changed%1").arg(QCoreApplication::applicationPid());
        const QString server = EmptyServerSchema(schema);
        PGconn* conn = PQconnectdb(server.toUtf8().constData());
        QCOMPARE(PQstatus(conn), CONNECTION_OK);
        for (const QString& statement : data::ServerSchemaStatements() + change) {
            PGresult* result = PQexec(conn, statement.toUtf8().constData());
            const bool done = PQresultStatus(result) == PGRES_COMMAND_OK ||
                              PQresultStatus(result) == PGRES_TUPLES_OK;
            PQclear(result);
            if (change.contains(statement)) QVERIFY2(done, qPrintable(statement));
        }
        PQfinish(conn);
        const AdminRun run =
            Admin({"copy", "--from-file", school.folder(), "--to-server", server}, home.path());
        QVERIFY2(run.exitCode != 0, qPrintable(run.output));
        QVERIFY2(run.output.contains("class_Form 的内容复制后与原来的不一致"),
                 qPrintable(run.output));
        QCOMPARE(ServerValue(QString("select count(*) from %1.user_Form").arg(schema)), "0");
    }

    void initMakesTheSchemaOnAServer() {
        if (!fixture::OnServer()) QSKIP("init --server needs the test server");
        QTemporaryDir home;
        const QString schema = QString("init%1").arg(QCoreApplication::applicationPid());
        const QString server = EmptyServerSchema(schema);
        // The tables belong to the role given, not to whoever ran the tool.
        ServerValue(
            "DO $$ BEGIN IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = "
            "'quillon_owner') THEN CREATE ROLE quillon_owner NOLOGIN; END IF; END $$");
        ServerValue(QString("GRANT USAGE, CREATE ON SCHEMA %1 TO quillon_owner").arg(schema));
        AdminRun run = Admin({"init", "--server", server, "--owner", "quillon_owner", "--user",
                              " 教务 ", "--password-stdin"},
                             home.path(), "pass word\n");
        QVERIFY2(run.exitCode == 0, qPrintable(run.output));
        QCOMPARE(ServerValue(QString("select tableowner from pg_tables where schemaname = '%1' "
                                     "and tablename = 'score_form'")
                                 .arg(schema)),
                 "quillon_owner");
        // A database that holds the tables is left as it is.
        run = Admin({"init", "--server", server, "--user", "x", "--password-stdin"}, home.path(),
                    "pw\n");
        QVERIFY2(run.exitCode != 0, qPrintable(run.output));
        QVERIFY(data::SetDatabaseServer(server));
        QString status;
        auto users = RunQuery("select * from user_Form where user_ID=?", {"教务"}, status);
        QVERIFY2(users && !users->AtEnd(), qPrintable(status));
        QVERIFY(shared::VerifyPassword("pass word", users->Fields("user_PWD").Text()));
        users.reset();
        RunQuery("select * from user_Form", {}, status);
        QVERIFY(data::SetDatabaseServer({}));
        QCOMPARE(status, "查询到1 条记录 ");
    }

    // Least privilege as the README sets it up: the tables belong to an owner role, the desks
    // sign in as a role that owns nothing. init makes the tables with the owner, a copy brings
    // the school into them in place of init's first account, and the desks' role reads and
    // writes every record and says what it imported, while the tables and the history stay out
    // of its reach.
    void aDesksRoleThatOwnsNothingKeepsTheRecords() {
        if (!fixture::OnServer()) QSKIP("the roles are the server's");
        fixture::TempDatabase school;
        school.Exec("insert into class_Form values ('C1', '一班', '王', null)");
        QTemporaryDir home;
        const QString schema = QString("roles%1").arg(QCoreApplication::applicationPid());
        const QString server = EmptyServerSchema(schema);
        MakeRole("quillon_owner", "NOLOGIN");
        MakeRole("quillon_desk", "LOGIN");
        ServerValue(QString("GRANT USAGE, CREATE ON SCHEMA %1 TO quillon_owner").arg(schema));
        ServerValue(QString("GRANT USAGE ON SCHEMA %1 TO quillon_desk").arg(schema));
        const QStringList roles{"--owner", "quillon_owner", "--desks", "quillon_desk"};
        AdminRun run = Admin(QStringList{"init", "--server", server} + roles +
                                 QStringList{"--user", "教务", "--password-stdin"},
                             home.path(), "first pw\n");
        QVERIFY2(run.exitCode == 0, qPrintable(run.output));
        run = Admin(
            QStringList{"copy", "--from-file", school.folder(), "--to-server", server} + roles,
            home.path());
        QVERIFY2(run.exitCode == 0, qPrintable(run.output));
        QVERIFY2(run.output.contains("第一个操作员帐户“教务”已由文件中的帐户代替"),
                 qPrintable(run.output));
        QCOMPARE(
            ServerValue(QString("select string_agg(user_ID, ',') from %1.user_Form").arg(schema)),
            QString(fixture::kUser));
        QCOMPARE(ServerValue(QString("select string_agg(distinct tableowner, ',') from pg_tables "
                                     "where schemaname = '%1'")
                                 .arg(schema)),
                 "quillon_owner");

        // The program on a desk, signed in as the desks' role.
        const QString desk = server + " user=quillon_desk";
        QVERIFY(data::SetDatabaseServer(desk));
        data::CurrentOperator() = "前台";
        QString status;
        QVERIFY2(Append("class_Form", {"C2", "二班", "李", ""}, status), qPrintable(status));
        QVERIFY2(Append("student_Form", Student("S1", "2001-01-01"), status), qPrintable(status));
        RunQuery("delete from student_Form where student_NO=?", {"S1"}, status);
        QCOMPARE(status, "delete query successful");
        {
            // As the register's window adds one: the keys of the find are written with it.
            Transaction transaction(Transaction::Write);
            QVERIFY2(Append("student_Form", Student("S2", "2001-01-01"), status),
                     qPrintable(status));
            QVERIFY2(transaction.Commit(status), qPrintable(status));
        }
        RunQuery("delete from class_Form where class_NO=?", {"C1"}, status);
        QCOMPARE(status, "delete query successful");
        QVERIFY2(data::RecordHistoryNote(data::kImportNote, "classes.csv", {{"added", 1}}, status),
                 qPrintable(status));
        const QList<QStringList> history = EveryChange();
        QVERIFY(data::SetDatabaseServer({}));
        data::CurrentOperator().clear();
        data::CloseServerConnections();
        // The file's two changes came along; then the desk's six.
        QCOMPARE(history.size(), 8);
        QCOMPARE(history.value(2).mid(1, 3), (QStringList{"前台", "class_Form", "C2"}));
        QCOMPARE(history.value(5).mid(1, 3), (QStringList{"前台", "student_Form", "S2"}));
        QCOMPARE(history.value(6).mid(1, 3), (QStringList{"前台", "class_Form", "C1"}));
        QCOMPARE(history.value(7).mid(1, 3), (QStringList{"前台", "import", "classes.csv"}));
        // The desk wrote the find's keys of the student it added, and took those it removed.
        QCOMPARE(ServerValue(QString("select string_agg(distinct find_Stu, ',') from %1.find_Form "
                                     "where find_Key is not null")
                                 .arg(schema)),
                 "S2");

        // Past the program, the desks' role may neither alter the tables nor write the history.
        PGconn* conn = PQconnectdb(desk.toUtf8().constData());
        QCOMPARE(PQstatus(conn), CONNECTION_OK);
        for (const char* sql :
             {"delete from history_Form", "update history_Form set history_User = 'x'",
              "insert into history_Form (history_Table) values ('class_Form')",
              "select quillon_history_record('class_Form', false, 'C2', null, '{}', null)",
              "alter table class_Form disable trigger class_Form_history", "drop table score_Form"})
            QVERIFY2(ServerRefusal(conn, sql) == "42501", sql);
        // The note's function writes notes only, nothing that passes for a record's change.
        QCOMPARE(ServerRefusal(conn, "select quillon_history_note('class_Form', 'C2', '{}')"),
                 "P0001");
        // A table of the session's own under the history's name catches no change.
        QCOMPARE(ServerRefusal(conn,
                               "create temp table history_Form (like "
                               "history_Form including all)"),
                 QString());
        QCOMPARE(ServerRefusal(conn, "insert into class_Form values ('C3', '三班', '张', null)"),
                 QString());
        QCOMPARE(ServerValue(QString("select count(*) from %1.history_Form where history_Key = "
                                     "'C3'")
                                 .arg(schema)),
                 "1");
        PQfinish(conn);
    }

    // A desks' role that could alter the history (a superuser, the owner or one who may become
    // it), or one the server does not hold, is refused before anything is made.
    void theDesksRoleMustOwnNothing_data() {
        QTest::addColumn<QString>("desks");
        QTest::addColumn<QString>("told");
        QTest::newRow("the owner") << "quillon_owner"
                                   << "能成为所有者";
        QTest::newRow("a superuser") << "quillon_super"
                                     << "是超级用户";
        QTest::newRow("no such role") << "quillon_nobody"
                                      << "数据库服务器上没有角色 quillon_nobody";
    }
    void theDesksRoleMustOwnNothing() {
        QFETCH(QString, desks);
        QFETCH(QString, told);
        if (!fixture::OnServer()) QSKIP("the roles are the server's");
        QTemporaryDir home;
        const QString schema = QString("desks%1").arg(QCoreApplication::applicationPid());
        const QString server = EmptyServerSchema(schema);
        MakeRole("quillon_owner", "NOLOGIN");
        MakeRole("quillon_super", "SUPERUSER NOLOGIN");
        ServerValue(QString("GRANT USAGE, CREATE ON SCHEMA %1 TO quillon_owner").arg(schema));
        const AdminRun run = Admin({"init", "--server", server, "--owner", "quillon_owner",
                                    "--desks", desks, "--user", "教务", "--password-stdin"},
                                   home.path(), "first pw\n");
        QVERIFY2(run.exitCode == 1, qPrintable(run.output));
        QVERIFY2(run.output.contains(told), qPrintable(run.output));
        QCOMPARE(ServerValue(
                     QString("select count(*) from pg_tables where schemaname = '%1'").arg(schema)),
                 "0");
    }

    // The desks' role adds attempts to the sign-in log and reads them, and can neither change
    // nor remove one. A database set up before the log gets it, and the desks their grant,
    // at the owner's first use; a desk that may not make it is told the attempt was not kept.
    void theDesksOnlyAddToTheSignInLog() {
        if (!fixture::OnServer()) QSKIP("the roles are the server's");
        QTemporaryDir home;
        const QString schema = QString("signins%1").arg(QCoreApplication::applicationPid());
        const QString server = EmptyServerSchema(schema);
        MakeRole("quillon_owner", "NOLOGIN");
        MakeRole("quillon_desk", "LOGIN");
        ServerValue(QString("GRANT USAGE, CREATE ON SCHEMA %1 TO quillon_owner").arg(schema));
        ServerValue(QString("GRANT USAGE ON SCHEMA %1 TO quillon_desk").arg(schema));
        const AdminRun run =
            Admin({"init", "--server", server, "--owner", "quillon_owner", "--desks",
                   "quillon_desk", "--user", "教务", "--password-stdin"},
                  home.path(), "first pw\n");
        QVERIFY2(run.exitCode == 0, qPrintable(run.output));
        const QString desk = server + " user=quillon_desk";
        const auto signInAt = [](const QString& where, const QString& name, QString& status) {
            data::CloseServerConnections();
            if (!data::SetDatabaseServer(where)) return false;
            const bool written = data::RecordSignIn(name, true, "教务", status);
            data::CloseServerConnections();
            return written;
        };
        QString status;
        QVERIFY2(signInAt(desk, "前台", status), qPrintable(status));
        PGconn* conn = PQconnectdb(desk.toUtf8().constData());
        QCOMPARE(PQstatus(conn), CONNECTION_OK);
        for (const char* sql :
             {"update signin_Form set signin_User = 'x'", "delete from signin_Form",
              "truncate signin_Form", "drop table signin_Form"})
            QVERIFY2(ServerRefusal(conn, sql) == "42501", sql);
        QCOMPARE(ServerRefusal(conn, "select * from signin_Form"), QString());
        PQfinish(conn);

        // As a database made before the log.
        ServerValue(QString("DROP TABLE %1.signin_Form").arg(schema));
        QVERIFY(!signInAt(desk, "前台", status));
        QVERIFY(data::IsFailure(status));
        const QString owner = QString(server).replace(
            QString("options='-c search_path=%1'").arg(schema),
            QString("options='-c search_path=%1 -c role=quillon_owner'").arg(schema));
        QVERIFY(owner != server);
        QVERIFY2(signInAt(owner, "教务", status), qPrintable(status));
        QVERIFY2(signInAt(desk, "前台", status), qPrintable(status));
        QVERIFY(data::SetDatabaseServer({}));
        QCOMPARE(ServerValue(QString("select string_agg(signin_User, ',' order by signin_No) from "
                                     "%1.signin_Form")
                                 .arg(schema)),
                 "教务,前台");
        QCOMPARE(ServerValue(QString("select tableowner from pg_tables where schemaname = '%1' "
                                     "and tablename = 'signin_form'")
                                 .arg(schema)),
                 "quillon_owner");
    }

    // A copy goes only into an empty database or one that holds what init made: a school that
    // was used (a second account, a record) stays as it is.
    void aCopyLeavesAUsedSchoolAlone_data() {
        QTest::addColumn<QString>("used");
        QTest::newRow("a second account") << "insert into user_Form values ('教务2', 'x', null)";
        QTest::newRow("a class") << "insert into class_Form values ('C9', '九班', '王', null)";
    }
    void aCopyLeavesAUsedSchoolAlone() {
        QFETCH(QString, used);
        if (!fixture::OnServer()) QSKIP("a copy needs the test server");
        fixture::TempDatabase school;
        QTemporaryDir home;
        const QString schema = QString("used%1").arg(QCoreApplication::applicationPid());
        const QString server = EmptyServerSchema(schema);
        AdminRun run = Admin({"init", "--server", server, "--user", "教务", "--password-stdin"},
                             home.path(), "first pw\n");
        QVERIFY2(run.exitCode == 0, qPrintable(run.output));
        ServerValue(QString("SET search_path = %1; %2").arg(schema, used));
        run = Admin({"copy", "--from-file", school.folder(), "--to-server", server}, home.path());
        QVERIFY2(run.exitCode == 1, qPrintable(run.output));
        QCOMPARE(ServerValue(QString("select string_agg(user_ID, ',' order by user_ID) from "
                                     "%1.user_Form")
                                 .arg(schema)),
                 used.contains("教务2") ? "教务,教务2" : "教务");
    }

    // A desk on a server has no file: the admin tool exports what the server holds. A settings
    // file that others may read while it holds the server's password is told, with the mend.
    void theAdminToolWorksOnAServerDesk_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("told");
        QTest::newRow("written by hand, 0644") << 0644 << true;
        QTest::newRow("the owner's only") << 0600 << false;
    }
    void theAdminToolWorksOnAServerDesk() {
        QFETCH(int, mode);
        QFETCH(bool, told);
        if (!fixture::OnServer()) QSKIP("a server desk needs the test server");
        fixture::EngineDatabase db;
        db.Exec("insert into class_Form values ('C1', '一班', '王', null)");
        QTemporaryDir home;
        const QString settings = WriteDeskSettings(home.path(), db.server());
        QCOMPARE(chmod(QFile::encodeName(settings).constData(), static_cast<mode_t>(mode)), 0);
        const QString file = home.filePath("classes.csv");
        const AdminRun run = Admin(
            {"export", "--table", "class_Form", "--format", "csv", "--to", file}, home.path());
        QVERIFY2(run.exitCode == 0, qPrintable(run.output));
        QFile csv(file);
        QVERIFY(csv.open(QIODevice::ReadOnly));
        QVERIFY2(QString::fromUtf8(csv.readAll()).contains("C1,一班,王,"), qPrintable(run.output));
        QCOMPARE(run.output.contains("chmod 600 " + settings), told);
    }

    // A server that asks for a password gets DatabasePassword, handed to libpq in memory; a
    // wrong one fails every statement with the clerk's words.
    void serverAsksForThePassword_data() {
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("signsIn");
        QTest::newRow("the role's password") << "Role pass 1" << true;
        QTest::newRow("another password") << "not it" << false;
    }
    void serverAsksForThePassword() {
        QFETCH(QString, password);
        QFETCH(bool, signsIn);
        if (!fixture::OnServer()) QSKIP("the file has its own gate");
        fixture::EngineDatabase db;
        const QString schema = db.server().section("search_path=", 1).section('\'', 0, 0);
        db.Exec(
            "DO $$ BEGIN IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = "
            "'quillon_password') THEN CREATE ROLE quillon_password LOGIN; END IF; END $$");
        db.Exec("ALTER ROLE quillon_password PASSWORD 'Role pass 1'");
        db.Exec(QString("GRANT USAGE ON SCHEMA %1 TO quillon_password").arg(schema));
        db.Exec(QString("GRANT SELECT ON ALL TABLES IN SCHEMA %1 TO quillon_password").arg(schema));
        const QString original = data::DatabasePassword();
        QVERIFY(data::SetDatabasePassword(password));
        QVERIFY(data::SetDatabaseServer(db.server() + " user=quillon_password"));
        QString status;
        data::Failure failure;
        const bool read = RunQuery("select * from user_Form", {}, status, failure) != nullptr;
        QVERIFY(data::SetDatabasePassword(original));
        QVERIFY(data::SetDatabaseServer(db.server()));
        QCOMPARE(read, signsIn);
        if (signsIn) {
            QCOMPARE(status, "查询到1 条记录 ");
        } else {
            QVERIFY2(status.startsWith("查询错误: 数据库密码不正确"), qPrintable(status));
            QVERIFY(failure.MakesUnreachable());
        }
        // Nothing of it reaches the environment of the processes this one starts.
        QVERIFY(qEnvironmentVariableIsEmpty("PGPASSWORD"));
    }

    // A desk on a server has no database file: set-database-password stores the password the
    // desk signs in with, once the server has let it in with it; one the server refuses
    // leaves the setting as it was.
    void setDatabasePasswordOnAServerDesk_data() {
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("taken");
        QTest::newRow("the role's password") << "Role pass 1" << true;
        QTest::newRow("another password") << "not it" << false;
    }
    void setDatabasePasswordOnAServerDesk() {
        QFETCH(QString, password);
        QFETCH(bool, taken);
        if (!fixture::OnServer()) QSKIP("a desk needs the test server");
        fixture::EngineDatabase db;
        // The one role of the test server that must give a password.
        db.Exec(
            "DO $$ BEGIN IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = "
            "'quillon_password') THEN CREATE ROLE quillon_password LOGIN; END IF; END $$");
        db.Exec("ALTER ROLE quillon_password PASSWORD 'Role pass 1'");
        QTemporaryDir home;
        const QString settingsFile = home.path() + "/config/Quillon/Quillon.conf";
        {
            QSettings desk(settingsFile, QSettings::IniFormat);
            desk.setValue("DatabaseServer", db.server() + " user=quillon_password");
        }
        const AdminRun run = Admin({"set-database-password", "--password-stdin", "--yes"},
                                   home.path(), "KT1975\n" + password.toUtf8() + "\n");
        QVERIFY2(run.exitCode == (taken ? 0 : 1), qPrintable(run.output));
        QSettings desk(settingsFile, QSettings::IniFormat);
        QCOMPARE(desk.value("DatabasePassword").toString(), taken ? password : QString());
        QVERIFY(!QFile::exists(home.path() + "/data/Quillon/Quillon/Data/Status.db"));
    }

    // A server that takes the connection and never answers: the desk gives up after its
    // connect timeout (its own, or the one the setting names) and says so.
    void silentServerTimesOut_data() {
        QTest::addColumn<QString>("given");
        QTest::newRow("the desk's own") << "";
        QTest::newRow("the setting's") << " connect_timeout=1";
    }
    void silentServerTimesOut() {
        QFETCH(QString, given);
        if (fixture::OnServer()) QSKIP("a silent listener of its own, on either run");
        fixture::UseTemporaryEnvironment();
        const int listener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        QCOMPARE(bind(listener, reinterpret_cast<sockaddr*>(&address), length), 0);
        QCOMPARE(listen(listener, 8), 0);
        QCOMPARE(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
        QVERIFY(data::SetDatabaseServer(QString("host=127.0.0.1 port=%1 dbname=quillon user=desk%2")
                                            .arg(ntohs(address.sin_port))
                                            .arg(given)));
        QString status;
        data::Failure failure;
        const bool read = RunQuery("select * from user_Form", {}, status, failure) != nullptr;
        QVERIFY(data::SetDatabaseServer({}));
        close(listener);
        QVERIFY(!read);
        QVERIFY2(status.startsWith("查询错误: 连接数据库服务器超时"), qPrintable(status));
        QCOMPARE(failure.Kind(), data::FailureKind::TimedOut);
        QVERIFY(failure.MakesUnreachable());
    }

    // Every statement of a desk ends within its statement timeout (the setting may name
    // another), and the desk says so.
    void slowStatementIsStopped() {
        if (!fixture::OnServer()) QSKIP("the file has no statement timeout");
        fixture::EngineDatabase db;
        QString status;
        auto shown = RunQuery("select current_setting('statement_timeout')", {}, status);
        QVERIFY2(shown, qPrintable(status));
        QCOMPARE(shown->Fields(0).Text(), "30s");
        shown.reset();
        QVERIFY(data::SetDatabaseServer(
            QString(db.server()).replace("options='", "options='-c statement_timeout=100 ")));
        const bool read = RunQuery("select pg_sleep(5)", {}, status) != nullptr;
        QVERIFY(data::SetDatabaseServer(db.server()));
        QVERIFY(!read);
        QVERIFY2(status.startsWith("查询错误: 数据库服务器长时间没有完成本次操作"),
                 qPrintable(status));
        QVERIFY(RunQuery("select * from user_Form", {}, status));
    }

    // A connection the server refuses is named by the server's code, with the hint that fits
    // (a wrong database name is no network fault), in the clerk's language.
    void refusedConnectionsAreNamed_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("told");
        QTest::newRow("no such database") << "dbname=quillon_none"
                                          << "数据库服务器上没有这个数据库";
        QTest::newRow("no such role") << "user=quillon_none"
                                      << "数据库服务器不接受这个用户或这台电脑";
        QTest::newRow("a role without grants") << "user=quillon_nogrant"
                                               << "数据库服务器不允许这个用户使用这些表";
        QTest::newRow("nothing listens") << "host=127.0.0.1 port=1"
                                         << "无法连接数据库服务器";
        QTest::newRow("a setting that cannot be read") << "dbname='open"
                                                       << "DatabaseServer 设置的写法有误";
    }
    void refusedConnectionsAreNamed() {
        QFETCH(QString, change);
        QFETCH(QString, told);
        if (!fixture::OnServer()) QSKIP("the file has no server to refuse");
        fixture::EngineDatabase db;
        db.Exec(
            "DO $$ BEGIN IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = "
            "'quillon_nogrant') THEN CREATE ROLE quillon_nogrant LOGIN; END IF; END $$");
        const QString schema = db.server().section("search_path=", 1).section('\'', 0, 0);
        db.Exec(QString("GRANT USAGE ON SCHEMA %1 TO quillon_nogrant").arg(schema));
        QVERIFY(data::SetDatabaseServer(db.server() + " " + change));
        QString status;
        const bool read = RunQuery("select * from user_Form", {}, status) != nullptr;
        QVERIFY(data::SetDatabaseServer(db.server()));
        QVERIFY(!read);
        QVERIFY2(status.startsWith("查询错误: " + told), qPrintable(status));
        QVERIFY2(!status.contains("请检查网络") || change.contains("port=1"), qPrintable(status));
    }

    // What the main window shows of the server: where it is, never a password.
    void shownNameHoldsNoPassword() {
        fixture::UseTemporaryEnvironment();
        QVERIFY(data::SetDatabaseServer(
            "host=office-server port=5433 dbname=quillon user=desk password='se cret' "
            "connect_timeout=5 sslmode=verify-full"));
        const QString shown = data::DatabaseShownName();
        QVERIFY(data::SetDatabaseServer({}));
        QCOMPARE(shown, "user=desk dbname=quillon host=office-server port=5433");
        QCOMPARE(data::DatabaseShownName(), QDir::toNativeSeparators(data::DatabaseFile()));
    }

    void connectionTextNamesTheServer() {
        fixture::UseTemporaryEnvironment();
        QVERIFY(data::SetDatabaseServer("service=quillon"));
        const QString text = data::DatabaseConnectionText();
        QVERIFY(data::SetDatabaseServer({}));
        QCOMPARE(text, "DRIVER=PostgreSQL;service=quillon;PWD=" + data::DatabasePassword());
        QVERIFY(data::DatabaseConnectionText().startsWith("DRIVER=SQLite3;DBQ="));
    }
};

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    if (argc == 5 && qstrcmp(argv[1], kChildFlag) == 0)
        return RunDesk(QString::fromUtf8(argv[2]), QString::fromLocal8Bit(argv[3]),
                       QString::fromLatin1(argv[4]).toInt());
    TestEngines test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_engines.moc"
