/*
 * Exercises the row set returned by RunQuery, and data::Transaction, against a real temporary
 * SQLite database. The usual path is to write rows with the fixture, open a statement with
 * RunQuery, then either walk it with AtEnd and MoveNext or append with AddNew, SetValue and
 * Update. What an append or a transaction left behind is read back through the fixture, not
 * through the row set under test. RunQuery takes no database argument, so a test creates its
 * TempDatabase first and keeps it alive while row sets are in use.
 */
#include <QFile>
#include <QTest>

#include "data/runquery.h"
#include "data/transaction.h"
#include "fixture/testdb.h"

using data::RunQuery;

namespace {

// Names no columns, so the nine values must follow the table's order; positions 3 and 6, counted
// from 0, are the dates.
const QString kStudent = "insert into student_Form values (?, ?, ?, ?, ?, ?, ?, ?, ?)";

}  // namespace

class TestRowSet : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void initTestCase() { fixture::UseTemporaryEnvironment(); }

    // A name finds its field whatever its letter case, while Name() answers with the spelling of
    // the table. Text() returns the stored value untouched. Trimmed() takes off spaces but not
    // tabs: "  备注\t " loses its two leading spaces and the one after the tab, and the tab stays.
    void fieldsByPositionAndByName() {
        fixture::TempDatabase db;
        db.Exec(kStudent, {"2006001", "张三", "男", "1990-01-02", "C01", "13800000000",
                           "2006-09-01", "北京", "  备注\t "});
        QString status;
        auto rs = RunQuery("select * from student_Form", {}, status);
        QCOMPARE(rs->FieldCount(), 9);
        QCOMPARE(rs->Fields(1).Text(), "张三");
        QCOMPARE(rs->Fields("student_Name").Text(), "张三");
        QCOMPARE(rs->Fields("STUDENT_NAME").Name(), "student_Name");
        QCOMPARE(rs->Fields(8).Text(), "  备注\t ");
        QCOMPARE(rs->Fields(8).Trimmed(), "备注\t");
        rs->MoveNext();
        QVERIFY(rs->AtEnd());
    }

    // Text() and Trimmed() turn NULL into an empty string, so a caller that must tell NULL from
    // empty text has to ask IsNull().
    void nullValues() {
        fixture::TempDatabase db;
        db.Exec("insert into course_Form values ('数学', NULL)");
        QString status;
        auto rs = RunQuery("select * from course_Form", {}, status);
        QVERIFY(rs->Fields(1).IsNull());
        QVERIFY(rs->Fields(1).Value().isNull());
        QCOMPARE(rs->Fields(1).Text(), QString());
        QCOMPARE(rs->Fields(1).Trimmed(), QString());
        QVERIFY(!rs->Fields(0).IsNull());
    }

    // The expected types stand in column order. A fresh database has no rows in student_Form,
    // score_Form or prize_Stud, so for these the types have to come from the columns and not from
    // values.
    void columnCountsAndTypes_data() {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QList<int>>("types");
        const int t = data::kTypeText;
        const int d = data::kTypeDate;
        QTest::newRow("user_Form") << "user_Form" << QList<int>{t, t, data::kTypeDateTime};
        QTest::newRow("student_Form") << "student_Form" << QList<int>{t, t, t, d, t, t, d, t, t};
        QTest::newRow("score_Form") << "score_Form" << QList<int>{t, t, t, t, t, t};
        QTest::newRow("prize_Stud") << "prize_Stud" << QList<int>{t, t, d, t};
    }
    void columnCountsAndTypes() {
        QFETCH(QString, table);
        QFETCH(QList<int>, types);
        fixture::TempDatabase db;
        QString status;
        auto rs = RunQuery("select * from " + table, {}, status);
        QCOMPARE(rs->FieldCount(), types.size());
        QList<int> actual;
        for (int i = 0; i < rs->FieldCount(); ++i) actual << rs->Fields(i).Type();
        QCOMPARE(actual, types);
    }

    // Year, month and day keep this order in each accepted spelling, and the stored form pads
    // month and day to two digits, so 2006-3-5 becomes 2006-03-05.
    void appendConvertsDates_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::newRow("y-m-d") << "2006-3-5"
                               << "2006-03-05";
        QTest::newRow("slashes") << "2006/03/05"
                                 << "2006-03-05";
        QTest::newRow("points") << "2006.3.05"
                                << "2006-03-05";
        QTest::newRow("chinese") << "2006年3月5日"
                                 << "2006-03-05";
    }
    void appendConvertsDates() {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        fixture::TempDatabase db;
        QString status;
        auto rs = RunQuery("select * from prize_Stud", {}, status);
        // AddNew opens a blank record, SetValue fills it by position, and Update converts and
        // writes it. A refusal shows up in the result of Update, with the reason in status.
        rs->AddNew();
        const QStringList values{"06120112000055", "2006001", typed, "三好学生"};
        for (int i = 0; i < values.size(); ++i) rs->Fields(i).SetValue(values.at(i));
        QVERIFY2(rs->Update(status), qPrintable(status));
        QCOMPARE(db.Rows("select * from prize_Stud"),
                 (QList<QStringList>{{"06120112000055", "2006001", stored, "三好学生"}}));
    }

    // 2006-02-30 has the right shape but is not in the calendar, so matching the pattern is not
    // enough. An empty string is refused too, not stored as NULL.
    void appendRefusesANonDate_data() {
        QTest::addColumn<QString>("typed");
        QTest::newRow("text") << "yesterday";
        QTest::newRow("no such day") << "2006-02-30";
        QTest::newRow("no such month") << "2006-13-01";
        QTest::newRow("empty") << "";
    }
    void appendRefusesANonDate() {
        QFETCH(QString, typed);
        fixture::TempDatabase db;
        QString status;
        auto rs = RunQuery("select * from prize_Stud", {}, status);
        rs->AddNew();
        rs->Fields(0).SetValue("06120112000055");
        rs->Fields(2).SetValue(typed);
        QVERIFY(!rs->Update(status));
        QVERIFY2(status.startsWith("查询错误: "), qPrintable(status));
        // A refused date must keep out the whole row, not just the one field.
        QCOMPARE(db.Value("select count(*) from prize_Stud"), "0");
    }

    // An append needs the columns of the table but not its rows. The set is opened over 2000 rows,
    // and RowsLoaded() must still be false once the new row is written.
    void appendWithoutReadingTheTable() {
        fixture::TempDatabase db;
        db.Exec(
            "with recursive n(i) as (select 1 union all select i + 1 from n where i < 2000) "
            "insert into score_Form select i, 'p', 'c', 's', 'k', i from n");
        QString status;
        auto rs = RunQuery("select * from score_Form", {}, status);
        rs->AddNew();
        for (int i = 0; i < 6; ++i) rs->Fields(i).SetValue(QString("v%1").arg(i));
        QVERIFY(rs->Update(status));
        QVERIFY(!rs->RowsLoaded());
        QCOMPARE(db.Value("select count(*) from score_Form"), "2001");
    }

    // A tally that cannot be right (written by another tool, or damaged) is not believed: the
    // rows are counted, and nothing is reserved for a count the file could never hold.
    void impossibleTallyIsRecounted_data() {
        QTest::addColumn<QString>("tally");
        QTest::newRow("negative") << "-1";
        QTest::newRow("fewer than read at opening") << "3";
        QTest::newRow("more than the file could hold") << "1000000000000";
    }
    void impossibleTallyIsRecounted() {
        QFETCH(QString, tally);
        fixture::TempDatabase db;
        db.Exec(
            "with recursive n(i) as (select 1 union all select i + 1 from n where i < 300) "
            "insert into student_Form select 'S' || i, 'n', '男', '2005-01-01', 'c', '', "
            "'2020-09-01', '', '' from n");
        // The tally is overwritten after the 300 rows are in, so the wrong number is the one
        // standing when the query opens.
        db.Exec("update tally_Form set row_Count = ? where table_Name = 'student_Form'", {tally});
        QString status;
        auto rs = RunQuery("select * from student_Form", {}, status);
        QVERIFY(rs);
        QCOMPARE(rs->RecordCount(), 300);
        // Walking the set checks the rows themselves: a corrected RecordCount() would be no help
        // if the walk still stopped early at a tally of 3.
        qint64 rows = 0;
        for (; !rs->AtEnd(); rs->MoveNext()) ++rows;
        QCOMPARE(rows, 300);
    }

    // A result read on first use that breaks off on a damaged page is a failure, told once,
    // and leaves no rows rather than a shorter list.
    void damagedPageFailsTheWholeRead() {
        fixture::TempDatabase db;
        db.Exec(
            "with recursive n(i) as (select 1 union all select i + 1 from n where i < 4000) "
            "insert into score_Form select printf('%014d', i), 'p', 'c', 's', 'k', i from n");
        QString status;
        RunQuery("select * from class_Form", {}, status);  // settles the WAL into the file
        // dbstat lists the pages of each table. A leaf holds rows, and taking the highest page
        // number keeps the damage away from page 1, which carries the database header and would
        // prevent the file from being opened at all.
        const QString page = db.Value(
            "select max(pageno) from dbstat where name = 'score_Form' and pagetype = 'leaf'");
        const QString pageSize = db.Value("pragma page_size");
        QVERIFY(page.toInt() > 1);
        // A page still in the write-ahead log would be read from there in place of the damaged
        // one, so the log is emptied into the file first.
        db.Exec("pragma wal_checkpoint(truncate)");
        {
            QFile file(db.file());
            QVERIFY(file.open(QIODevice::ReadWrite));
            // SQLite numbers pages from 1: with 4096-byte pages, page 5 starts at byte 16384. The
            // enclosing block closes the file, and so flushes the write, before the next query.
            QVERIFY(file.seek(qint64(page.toInt() - 1) * pageSize.toInt()));
            file.write(QByteArray(pageSize.toInt(), '\xff'));
        }
        // Opening succeeds despite the damage, because the rows are not read until AtEnd() asks
        // for them. The handler is therefore registered in between.
        auto rs = RunQuery("select * from score_Form", {}, status);
        QVERIFY2(rs, qPrintable(status));
        QStringList told;
        rs->OnReadFailure([&told](const QString& failure) { told << failure; });
        QVERIFY(rs->AtEnd());
        QVERIFY(rs->ReadFailed());
        QCOMPARE(told.size(), 1);
        QVERIFY2(told.at(0).startsWith("查询错误: "), qPrintable(told.at(0)));
        // A handler asked later hears of it at once, its kind beside the status.
        data::Failure failure;
        rs->OnReadFailure([&](const QString& failed, const data::Failure& heard) {
            told << failed;
            failure = heard;
        });
        QCOMPARE(failure.Kind(), data::FailureKind::Damaged);
        // Two equal entries are expected: one from the first handler during the read, one from the
        // late handler, which was called while being registered.
        QCOMPARE(told, QStringList(2, data::FailureStatus(failure)));
    }

    // The key is found in either case, but the field returns the stored spelling, ab01, not the
    // one searched for.
    void textEqualityIgnoresLetterCase() {
        fixture::TempDatabase db;
        db.Exec("insert into class_Form values ('ab01', '一班', '王', '')");
        QString status;
        auto rs = RunQuery("select * from class_Form where class_NO=?", {"AB01"}, status);
        QCOMPARE(status, "查询到1 条记录 ");
        QCOMPARE(rs->Fields(0).Text(), "ab01");
    }

    // The S rows go in as S3, S1, S2 with rows of another class between them. That order is
    // neither ascending nor descending, so sorting by number could not produce it by chance.
    void indexKeepsTheWrittenOrderOfEqualKeys() {
        fixture::TempDatabase db;
        for (const char* number : {"S3", "X1", "S1", "X2", "S2"})
            db.Exec(kStudent, {number, "n", "男", "1990-01-01", number[0] == 'S' ? "C1" : "C2", "",
                               "2006-09-01", "", ""});
        // A full scan could return the same order, so the plan is checked first; otherwise the
        // result would say nothing about the index.
        QVERIFY(db.Rows("explain query plan select * from student_Form where student_Cla=?", {"c1"})
                    .value(0)
                    .last()
                    .contains("USING INDEX"));
        QString status;
        auto rs = RunQuery("select * from student_Form where student_Cla=?", {"c1"}, status);
        QStringList order;
        for (; !rs->AtEnd(); rs->MoveNext()) order << rs->Fields(0).Text();
        QCOMPARE(order, (QStringList{"S3", "S1", "S2"}));
    }

    // A fresh user_Form already has a row, so reaching the end here is the effect of Close().
    // Asking a closed set for a field is allowed and gives a null one.
    void closedRowSetIsAtEnd() {
        fixture::TempDatabase db;
        QString status;
        auto rs = RunQuery("select * from user_Form", {}, status);
        QVERIFY(!rs->AtEnd());
        rs->Close();
        QVERIFY(rs->AtEnd());
        QVERIFY(rs->Fields(0).IsNull());
    }

    // The row set is never handed the transaction, yet a failed Update marks it as failed, and
    // Commit then refuses. The earlier delete is undone with it, so K1 keeps its old date.
    void transactionKeepsTheDeletedRowWhenTheAppendFails() {
        fixture::TempDatabase db;
        db.Exec("insert into prize_Stud values ('K1', '2006001', '2006-01-01', '三好学生')");
        QString status;
        {
            data::Transaction transaction;
            RunQuery("delete from prize_Stud where prize_No=?", {"K1"}, status);
            auto rs = RunQuery("select * from prize_Stud", {}, status);
            rs->AddNew();
            rs->Fields(0).SetValue("K1");
            rs->Fields(2).SetValue("not a date");
            QVERIFY(!rs->Update(status));
            QVERIFY(transaction.Failed());
            QVERIFY(!transaction.Commit(status));
        }
        // The error text must survive the refused Commit, which is given the same status variable.
        QVERIFY2(status.startsWith("查询错误: "), qPrintable(status));
        QCOMPARE(db.Rows("select prize_No, prize_Date from prize_Stud"),
                 (QList<QStringList>{{"K1", "2006-01-01"}}));
    }

    // Replaces a record by deleting it and appending a new one under the same key. Both steps
    // become lasting with the Commit, and one row with the new values remains.
    void transactionCommitsDeleteAndAppendTogether() {
        fixture::TempDatabase db;
        db.Exec("insert into class_Form values ('C1', '一班', '王', '')");
        QString status;
        {
            data::Transaction transaction;
            RunQuery("delete from class_Form where class_NO=?", {"C1"}, status);
            auto rs = RunQuery("select * from class_Form", {}, status);
            rs->AddNew();
            const QStringList values{"C1", "二班", "李", "新"};
            for (int i = 0; i < values.size(); ++i) rs->Fields(i).SetValue(values.at(i));
            QVERIFY(rs->Update(status));
            QVERIFY(transaction.Commit(status));
        }
        QCOMPARE(db.Rows("select * from class_Form"),
                 (QList<QStringList>{{"C1", "二班", "李", "新"}}));
    }

    // Commit is not called here: leaving the block must be enough to bring back the row deleted
    // before the second statement failed.
    void transactionRollsBackWhenAStatementFails() {
        fixture::TempDatabase db;
        db.Exec("insert into class_Form values ('C1', '一班', '王', '')");
        QString status;
        {
            data::Transaction transaction;
            RunQuery("delete from class_Form", {}, status);
            RunQuery("delete from nothing_Form", {}, status);
        }
        QCOMPARE(db.Value("select count(*) from class_Form"), "1");
    }
};

QTEST_GUILESS_MAIN(TestRowSet)
#include "test_rowset.moc"
