/*
 * Runs statements through RunQuery against a real temporary database and checks the status text,
 * the returned row set and the rows that end up stored. Slots ending in _data fill a table, and Qt
 * Test calls the matching slot once per row of it. Stored results are read back through the
 * fixture or raw sqlite3 rather than through the call being tested. The data folder and the
 * database password are set through global functions, so tests that change them put them back for
 * the tests that follow. Later slots cover the password verifier, settling the write-ahead log
 * into the main file, and reading rows on demand.
 */
#include <sodium.h>
#include <sqlite3.h>

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include "data/connection.h"
#include "data/failure.h"
#include "data/runquery.h"
#include "data/schema.h"
#include "fixture/testdb.h"
#include "shared/passwords.h"

using data::IsFailure;
using data::RunQuery;

class TestRunQuery : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    // Qt Test calls this slot once, before the first test, so the environment is switched before
    // settings or database files are touched.
    void initTestCase() { fixture::UseTemporaryEnvironment(); }

    // An action reports its own first word followed by " query successful" and gives no row set,
    // while a select reports its row count and gives one. The flag returnsRowSet is compared
    // separately, because a right message could still come with a wrong pointer.
    void statementKinds_data() {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("returnsRowSet");

        QTest::newRow("delete") << "delete from course_Form where course_Name=?"
                                << QStringList{"数学"} << "delete query successful" << false;
        // The verb comes back in the letter case it was typed in, so "Delete" and "DELETE" each
        // need their own expected text.
        QTest::newRow("Delete") << "Delete from course_Form" << QStringList{}
                                << "Delete query successful" << false;
        QTest::newRow("DELETE") << "DELETE from course_Form" << QStringList{}
                                << "DELETE query successful" << false;
        QTest::newRow("trailing spaces read normally")
            << "select * from course_Form   " << QStringList{} << "查询到2 条记录 " << true;
        // With a space in front, the first word is empty: the status is that empty word plus "
        // query successful", and no row set comes back even though the text is a select.
        QTest::newRow("leading space is an action")
            << " select * from course_Form" << QStringList{} << " query successful" << false;
        QTest::newRow("empty table counts 0")
            << "select * from prize_Form" << QStringList{} << "查询到0 条记录 " << true;
        // The value holds single apostrophes, while the insert below doubles them as SQL text
        // requires. Both mean O'Brien's, so exactly one of the two rows matches.
        QTest::newRow("apostrophe is bound, not spliced")
            << "select * from course_Form where course_Rem=?" << QStringList{"O'Brien's"}
            << "查询到1 条记录 " << true;
        // Spliced into the text, the condition would read course_Name='x' or '1'='1', which holds
        // for both rows and would count 2. Bound as one value, it is a name that no row has, so
        // the count is 0.
        QTest::newRow("an apostrophe that would end a spliced text matches nothing")
            << "select * from course_Form where course_Name=?" << QStringList{"x' or '1'='1"}
            << "查询到0 条记录 " << true;
    }
    void statementKinds() {
        QFETCH(QString, statement);
        QFETCH(QStringList, values);
        QFETCH(QString, status);
        QFETCH(bool, returnsRowSet);
        fixture::TempDatabase db;
        // Two rows explain the expected count of 2 for the whole table. prize_Form gets none,
        // which gives the count of 0.
        db.Exec("insert into course_Form values ('数学', 'O''Brien''s'), ('语文', '')");
        // Starts with other text, so a status that RunQuery left alone or only appended to would
        // fail the comparison.
        QString message = "stale";
        auto rowSet = RunQuery(statement, values, message);
        QCOMPARE(message, status);
        QCOMPARE(rowSet != nullptr, returnsRowSet);
        QVERIFY(!IsFailure(message));
        // The row set must stand at its end exactly when the count is 0. The character directly
        // before the 0 in the searched text keeps a count such as 10 from matching.
        if (rowSet) QCOMPARE(rowSet->AtEnd(), status.contains("查询到0 "));
    }

    void deleteRemovesMatchingRowsOnly() {
        fixture::TempDatabase db;
        db.Exec("insert into course_Form values ('数学', ''), ('语文', '')");
        QString status;
        RunQuery("delete from course_Form where course_Name=?", {"数学"}, status);
        // The success message does not say which rows went, so the table is read back: of the two
        // rows only the one not named may remain.
        QCOMPARE(db.Rows("select course_Name from course_Form"), QList<QStringList>{{"语文"}});
    }

    void failures_data() {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QStringList>("values");
        QTest::newRow("empty statement") << "" << QStringList{};
        // The unknown table is tried once as a select and once as an action, since the two kinds
        // report success differently but must fail alike.
        QTest::newRow("unknown table") << "select * from nothing_Form" << QStringList{};
        QTest::newRow("bad action") << "delete from nothing_Form" << QStringList{};
        // One value is given but the statement has no marker to bind it to. The mismatch has to be
        // an error and not a silently dropped value.
        QTest::newRow("values without markers") << "select * from user_Form" << QStringList{"x"};
        // The second statement would empty user_Form, so the count of 1 checked at the end of the
        // test shows that it did not run.
        QTest::newRow("two statements")
            << "delete from class_Form; delete from user_Form" << QStringList{};
    }
    void failures() {
        QFETCH(QString, statement);
        QFETCH(QStringList, values);
        fixture::TempDatabase db;
        QString status;
        auto rowSet = RunQuery(statement, values, status);
        QVERIFY(!rowSet);
        // The prefix is six characters long: four Chinese ones, a colon and a space. A size above
        // 6 therefore means that some explanation follows it.
        QVERIFY2(status.startsWith("查询错误: ") && status.size() > 6, qPrintable(status));
        QVERIFY(IsFailure(status));
        QCOMPARE(db.Value("select count(*) from user_Form"), "1");
    }

    void missingFileFailsEveryCall() {
        fixture::TempDatabase db;
        QFile::remove(db.file());
        // Both a read and an action are tried, with a fresh status each time, so the second round
        // cannot pass on the text left by the first.
        for (const char* statement : {"select * from user_Form", "delete from user_Form"}) {
            QString status;
            QVERIFY(!RunQuery(statement, {}, status));
            QVERIFY2(status.startsWith("查询错误: "), qPrintable(status));
        }
        // SQLite can create a missing database when it is opened with the create flag. Neither
        // call may do that, or a lost file would be replaced by an empty one and the loss would go
        // unnoticed.
        QVERIFY(!QFile::exists(db.file()));
    }

    void wrongDatabasePasswordFailsUntilItIsRight() {
        fixture::TempDatabase db;
        // Kept so that the right password can be set again further down, both for the final check
        // and for later tests.
        const QString original = data::DatabasePassword();
        // Only the setting changes here and the database keeps its password, so the two now
        // disagree.
        QVERIFY(data::SetDatabasePassword("not-the-password"));
        QString status;
        QVERIFY(!RunQuery("select * from user_Form", {}, status));
        QVERIFY2(status.startsWith("查询错误: "), qPrintable(status));
        QVERIFY(!RunQuery("delete from user_Form", {}, status));
        // The refused delete must leave the one user row in place. The count is read through the
        // fixture, which works although the setting is wrong at this point.
        QCOMPARE(db.Value("select count(*) from user_Form"), "1");
        // A changed setting applies to the very next statement.
        QVERIFY(data::SetDatabasePassword(original));
        QVERIFY(RunQuery("select * from user_Form", {}, status));
        QCOMPARE(status, "查询到1 条记录 ");
    }

    // A clerk reads what went wrong, by the engine's result code; the engine's own words
    // follow for the technician.
    void failuresAreExplained_data() {
        // Each row gives a result code, the engine's text, a fragment the clerk must be able to
        // read, and whether the failure makes the database unreachable. A full disk or a read-only
        // file does not, while a locked, damaged, foreign or missing one does.
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("clerk");
        QTest::addColumn<bool>("unreachable");
        QTest::newRow("disk full") << SQLITE_FULL << "database or disk is full"
                                   << "磁盘已满" << false;
        QTest::newRow("read-only") << SQLITE_READONLY << "attempt to write a readonly database"
                                   << "只读" << false;
        QTest::newRow("locked") << SQLITE_BUSY << "database is locked"
                                << "其他程序" << true;
        QTest::newRow("damaged") << SQLITE_CORRUPT << "database disk image is malformed"
                                 << "已损坏" << true;
        QTest::newRow("not a database") << SQLITE_NOTADB << "file is not a database"
                                        << "不是本程序的数据库" << true;
        QTest::newRow("missing") << SQLITE_CANTOPEN << "unable to open database file"
                                 << "无法打开" << true;
        // The words do not decide: a failure in another language is told alike.
        QTest::newRow("locked, other words") << SQLITE_BUSY_SNAPSHOT << "数据库被锁定"
                                             << "其他程序" << true;
        // A code without wording of its own: the engine's text is all there is to show, so the
        // same string is expected in both columns.
        QTest::newRow("other") << SQLITE_ERROR << "no such table: x"
                               << "no such table: x" << false;
    }
    void failuresAreExplained() {
        QFETCH(int, code);
        QFETCH(QString, engine);
        QFETCH(QString, clerk);
        QFETCH(bool, unreachable);
        // The kind comes from the code alone. SQLITE_BUSY_SNAPSHOT is an extended code, 517, whose
        // low byte is 5, SQLITE_BUSY, so it must be told like a plain lock.
        const data::Failure failure(data::FileFailureKind(code), engine);
        const QString status = data::FailureStatus(failure);
        QVERIFY2(status.startsWith("查询错误: "), qPrintable(status));
        QVERIFY2(status.contains(clerk) && status.contains(engine), qPrintable(status));
        QCOMPARE(failure.MakesUnreachable(), unreachable);
    }

    void missingOrForeignFileIsExplained_data() {
        QTest::addColumn<QByteArray>("content");  // empty: no file at all
        QTest::addColumn<QString>("clerk");
        QTest::newRow("missing") << QByteArray() << "找不到或无法打开数据库文件";
        // A SQLite file begins with a fixed header, which a run of 'x' does not match. The content
        // must not be empty, because SQLite takes an empty file for a valid database without
        // tables.
        QTest::newRow("not a database") << QByteArray(8192, 'x') << "该文件不是本程序的数据库";
    }
    void missingOrForeignFileIsExplained() {
        QFETCH(QByteArray, content);
        QFETCH(QString, clerk);
        fixture::TempDatabase db;
        QFile::remove(db.file());
        if (!content.isEmpty()) {
            // The inner block closes the file at its end, so the bytes are written out before
            // RunQuery opens it.
            QFile file(db.file());
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        QString status;
        QVERIFY(!RunQuery("select * from class_Form", {}, status));
        // Comparing the start of the text also fixes the order: the clerk's explanation comes
        // directly after the prefix, ahead of any engine detail.
        QVERIFY2(status.startsWith("查询错误: " + clerk), qPrintable(status));
    }

    // A folder may be named anything, ";PWD=" included: the password follows the last one.
    void folderNamedWithThePasswordKeyOpens() {
        QTemporaryDir dir;
        // The connection text becomes DBQ=.../school;PWD=x/Data/Status.db;PWD= and then the
        // password. Splitting at the first ;PWD= would cut the path off at "school" and take the
        // rest for the password.
        const QString folder = dir.path() + "/school;PWD=x";
        QString error;
        QVERIFY2(data::CreateDatabase(data::DatabaseFileIn(folder), "admin",
                                      shared::HashPassword("pw"), data::DatabasePassword(), error),
                 qPrintable(error));
        data::SetDataFolder(folder);
        QString status;
        // The outcome is stored and checked only after the folder is reset, because a failing
        // QVERIFY2 returns at once and would leave later tests pointing at this folder.
        const bool read = RunQuery("select * from user_Form", {}, status) != nullptr;
        data::SetDataFolder({});
        QVERIFY2(read, qPrintable(status));
    }

    // A verifier that asks for more work than the program's own is refused, even for the
    // right password: a forged one could stall every start for minutes.
    void costlierVerifierIsRefused() {
        fixture::TempDatabase db;
        const QByteArray secret = data::DatabasePassword().toUtf8();
        char costly[crypto_pwhash_STRBYTES];
        // The verifier is made from the right password with an operations limit one above the
        // interactive preset. Only its cost can then be the reason for the refusal.
        QCOMPARE(crypto_pwhash_str(costly, secret.constData(), secret.size(),
                                   crypto_pwhash_OPSLIMIT_INTERACTIVE + 1,
                                   crypto_pwhash_MEMLIMIT_INTERACTIVE),
                 0);
        db.Exec("update gate_Form set gate_PWD = ?", {QString::fromLatin1(costly)});
        QString status;
        QVERIFY(!RunQuery("select * from user_Form", {}, status));
        QVERIFY2(status.startsWith("查询错误: "), qPrintable(status));
    }

    // When the program ends, the file alone holds every change: a copy of it is complete.
    void settledFileHoldsEveryChange() {
        fixture::TempDatabase db;
        QString status;
        RunQuery("insert into class_Form values ('c1', 'n', 't', '')", {}, status);
        QCOMPARE(status, "insert query successful");
        data::SettleDatabase();
        QFile wal(db.file() + "-wal");
        // The log may be gone or cut to zero bytes. Either way no change is left outside the main
        // file.
        QVERIFY(!wal.exists() || wal.size() == 0);
        QTemporaryDir copy;
        // Only the main file is copied, without its -wal companion, so a row that still lived in
        // the log would be missing from the copy.
        QVERIFY(QFile::copy(db.file(), copy.path() + "/Status.db"));
        sqlite3* raw = nullptr;
        QCOMPARE(sqlite3_open_v2(QFile::encodeName(copy.path() + "/Status.db"), &raw,
                                 SQLITE_OPEN_READWRITE, nullptr),
                 SQLITE_OK);
        sqlite3_stmt* stmt = nullptr;
        QCOMPARE(sqlite3_prepare_v2(raw, "select count(*) from class_Form", -1, &stmt, nullptr),
                 SQLITE_OK);
        QCOMPARE(sqlite3_step(stmt), SQLITE_ROW);
        const int count = sqlite3_column_int(stmt, 0);
        // Statement and connection are released before the count is compared, since a failing
        // QCOMPARE leaves the function at once.
        sqlite3_finalize(stmt);
        sqlite3_close_v2(raw);
        QCOMPARE(count, 1);
    }

    void settingsFileIsOwnerOnly() {
        fixture::TempDatabase db;
        // Storing the password, even unchanged, makes the program write its settings file, whose
        // permissions are then examined.
        QVERIFY(data::SetDatabasePassword(data::DatabasePassword()));
        QSettings settings;
        // Qt gives each class of user one hex digit in the permission flags. The mask 0x0077
        // selects group and others, and none of those bits may be set.
        QCOMPARE(QFile::permissions(settings.fileName()) & 0x0077, QFileDevice::Permissions());
    }

    void connectionTextNamesEngineFileAndPassword_data() {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("file");
        QTest::newRow("plain folder") << "/srv/school"
                                      << "/srv/school/Data/Status.db";
        // A folder that already ends in a separator must not get a second one: "/" gives
        // /Data/Status.db, not //Data/Status.db.
        QTest::newRow("folder ending in a separator") << "/"
                                                      << "/Data/Status.db";
        QTest::newRow("deeper folder ending in a separator") << "/srv/"
                                                             << "/srv/Data/Status.db";
    }
    void connectionTextNamesEngineFileAndPassword() {
        QFETCH(QString, folder);
        QFETCH(QString, file);
        data::SetDataFolder(folder);
        QCOMPARE(data::DatabaseFile(), file);
        QCOMPARE(data::DatabaseConnectionText(),
                 "DRIVER=SQLite3;DBQ=" + file + ";PWD=" + data::DatabasePassword());
        data::SetDataFolder({});
    }

    void defaultDatabasePassword() {
        fixture::UseTemporaryEnvironment();
        // Earlier tests store a password, so the key is removed to make the fallback value show.
        QSettings().remove("DatabasePassword");
        QCOMPARE(data::DatabasePassword(), "KT1975");
    }

    void manyRowsAreCountedAndReadOnDemand() {
        fixture::TempDatabase db;
        // The recursive query counts i from 1 to 1000 and builds the names K0001 to K1000, so the
        // last row read can be recognised by its name.
        db.Exec(
            "with recursive n(i) as (select 1 union all select i + 1 from n where i < 1000) "
            "insert into score_Form select printf('K%04d', i), 'p', 'c', 's', 'k', i from n");
        QString status;
        auto rowSet = RunQuery("select * from score_Form", {}, status);
        QCOMPARE(status, "查询到1000 条记录 ");
        // The count is already in the status although the rows are not loaded yet: counting must
        // not pull the whole table into memory.
        QVERIFY(!rowSet->RowsLoaded());
        int rows = 0;
        QString last;
        for (; !rowSet->AtEnd(); rowSet->MoveNext(), ++rows) last = rowSet->Fields(0).Text();
        QCOMPARE(rows, 1000);
        QCOMPARE(last, "K1000");
        // The count stays exact whoever changes the table, and in any letter case.
        db.Exec("delete from score_Form where cast(score_Val as integer) > 990");
        // The delete above removes the values 991 to 1000, ten rows, so 990 remain. The upper-case
        // table name must give that same count.
        RunQuery("select * from SCORE_FORM", {}, status);
        QCOMPARE(status, "查询到990 条记录 ");
        // A condition must narrow the count: values 1 to 500 give 500, where a count of the whole
        // table would still say 990.
        RunQuery("select * from score_Form where cast(score_Val as integer) <= 500", {}, status);
        QCOMPARE(status, "查询到500 条记录 ");
    }

    void openRowSetHoldsNoReadLock() {
        fixture::TempDatabase db;
        db.Exec(
            "with recursive n(i) as (select 1 union all select i + 1 from n where i < 1000) "
            "insert into course_Form select 'c' || i, '' from n");
        QString status;
        auto rowSet = RunQuery("select * from course_Form", {}, status);
        QVERIFY(rowSet);
        QVERIFY(!rowSet->RowsLoaded());
        // A full checkpoint needs every reader gone: the open row set must not be one.
        QCOMPARE(db.Rows("pragma wal_checkpoint(TRUNCATE)").value(0).value(0), "0");
        int rows = 0;
        for (; !rowSet->AtEnd(); rowSet->MoveNext()) ++rows;
        // Rows not yet loaded at the checkpoint must still arrive, so giving up the read lock may
        // not cost the row set its remaining rows.
        QCOMPARE(rows, 1000);
        QCOMPARE(db.Rows("pragma wal_checkpoint(TRUNCATE)").value(0).value(0), "0");
    }

    void walIsKeptBetweenStatements() {
        fixture::TempDatabase db;
        QString status;
        RunQuery("delete from course_Form", {}, status);
        RunQuery("select * from course_Form", {}, status);
        // SQLite deletes the log when the last connection closes cleanly. Finding it here means
        // that a connection stays open between statements.
        QVERIFY(QFile::exists(db.file() + "-wal"));
        QCOMPARE(db.Value("pragma journal_mode"), "wal");
    }
};

QTEST_GUILESS_MAIN(TestRunQuery)
#include "test_runquery.moc"
