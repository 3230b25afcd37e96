/*
 * Checks that Transaction keeps changes only when each part commits, that a write lock makes a
 * check and the write after it one step, and that a lock asked for too late fails the whole
 * transaction. Statements go through RunQuery, which takes part in the open Transaction without
 * being handed it. Transactions therefore live in inner blocks, so that their destructors have run
 * before the stored rows are examined. A second desk with its own sqlite3 connection plays the
 * competing writer.
 */
#include <sqlite3.h>

#include <QFile>
#include <QTest>
#include <optional>

#include "data/runquery.h"
#include "data/transaction.h"
#include "fixture/testdb.h"

using data::RunQuery;
using data::Transaction;

namespace {

const QString kDeleteClass = "delete from class_Form where class_NO=?";
const QString kFindClass = "select * from class_Form where class_NO=?";
const QString kAddClass = "insert into class_Form values (?, ?, ?, ?)";

// A second desk: its own connection straight through sqlite3, which gives up at once when
// the file is locked, so a blocked write shows as SQLITE_BUSY instead of a wait.
class OtherDesk {
  public:
    explicit OtherDesk(const QString& file) {
        if (sqlite3_open_v2(QFile::encodeName(file).constData(), &db_, SQLITE_OPEN_READWRITE,
                            nullptr) != SQLITE_OK)
            qFatal("cannot open %s", qPrintable(file));
        sqlite3_busy_timeout(db_, 0);
    }
    ~OtherDesk() { sqlite3_close(db_); }
    // The object owns its connection. A copy would close the same handle a second time.
    OtherDesk(const OtherDesk&) = delete;
    OtherDesk& operator=(const OtherDesk&) = delete;

    int AddClass(const char* number, const char* name) {
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db_, "insert into class_Form values (?, ?, '王', '')", -1, &stmt,
                           nullptr);
        // SQLITE_TRANSIENT makes SQLite take its own copy of the text, so the pointers need not
        // outlive the bind call.
        sqlite3_bind_text(stmt, 1, number, -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(stmt, 2, name, -1, SQLITE_TRANSIENT);
        const int rc = sqlite3_step(stmt);
        sqlite3_finalize(stmt);
        // A finished insert returns SQLITE_DONE, which is turned into SQLITE_OK for the callers.
        // For errors the low byte keeps the primary code: the extended 517 becomes 5, SQLITE_BUSY.
        return rc == SQLITE_DONE ? SQLITE_OK : rc & 0xff;
    }

  private:
    sqlite3* db_ = nullptr;
};

// The ways an outer transaction can end. In the two Joined cases the delete runs inside a second
// Transaction opened within the first, and the outer one then tries to commit.
enum class Ending { Committed, Abandoned, JoinedAbandoned, JoinedCommitted };

}  // namespace

// Lets QTest::addColumn and QFETCH carry the enum in a QVariant. It has to stand at global scope,
// outside the unnamed namespace.
Q_DECLARE_METATYPE(Ending)

class TestTransaction : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void initTestCase() { fixture::UseTemporaryEnvironment(); }

    void onlyCommitKeepsTheChange_data() {
        QTest::addColumn<int>("lock");
        QTest::addColumn<Ending>("ending");
        QTest::addColumn<bool>("committed");
        QTest::addColumn<QString>("classesLeft");
        // Two kinds of lock with four endings each give eight rows. The outcome must not depend on
        // the lock.
        for (const int lock : {int(Transaction::Deferred), int(Transaction::Write)}) {
            const char* kind = lock == Transaction::Write ? "write" : "deferred";
            QTest::addRow("%s, committed", kind) << lock << Ending::Committed << true << "0";
            QTest::addRow("%s, ended without commit", kind)
                << lock << Ending::Abandoned << false << "1";
            QTest::addRow("%s, joined part ended without commit", kind)
                << lock << Ending::JoinedAbandoned << false << "1";
            QTest::addRow("%s, joined part committed", kind)
                << lock << Ending::JoinedCommitted << true << "0";
        }
    }
    void onlyCommitKeepsTheChange() {
        QFETCH(int, lock);
        QFETCH(Ending, ending);
        QFETCH(bool, committed);
        QFETCH(QString, classesLeft);
        fixture::TempDatabase db;
        db.Exec("insert into class_Form values ('C1', '一班', '王', '')");
        QString status;
        // Stays empty when the outer transaction is left without a commit, so there is no result
        // to compare in that case.
        std::optional<bool> commit;
        {
            Transaction transaction(static_cast<Transaction::Lock>(lock));
            if (ending == Ending::JoinedAbandoned || ending == Ending::JoinedCommitted) {
                // Opened while the outer one is active, so it joins that transaction. If it ends
                // without Commit, the outer commit must return false and the class stays.
                Transaction part;
                RunQuery(kDeleteClass, {"C1"}, status);
                if (ending == Ending::JoinedCommitted) QVERIFY(part.Commit(status));
            } else {
                RunQuery(kDeleteClass, {"C1"}, status);
            }
            QVERIFY2(!data::IsFailure(status), qPrintable(status));
            if (ending != Ending::Abandoned) commit = transaction.Commit(status);
        }
        if (commit) QCOMPARE(*commit, committed);
        QCOMPARE(db.Value("select count(*) from class_Form"), classesLeft);
        // Nothing of the transaction outlives it: the next statement runs on its own.
        RunQuery(kDeleteClass, {"C1"}, status);
        // In the rows that rolled back, C1 is still there and this delete has to remove it for
        // good. Were a transaction still open, the fixture would go on seeing one class.
        QCOMPARE(db.Value("select count(*) from class_Form"), "0");
    }

    // Another desk tries to add the same class between this desk's check and its write.
    void checkAndWriteAreOneStep_data() {
        QTest::addColumn<int>("lock");
        QTest::addColumn<bool>("joinedByWrite");
        QTest::addColumn<int>("otherDeskBetween");
        QTest::addColumn<QString>("ownerOfC1");
        QTest::newRow("write lock: the other desk waits")
            << int(Transaction::Write) << false << SQLITE_BUSY << "这边";
        QTest::newRow("deferred, joined by a write one before any statement")
            << int(Transaction::Deferred) << true << SQLITE_BUSY << "这边";
        // Without the lock the other desk slips in, and this desk's write can only fail.
        QTest::newRow("deferred: the other desk slips in")
            << int(Transaction::Deferred) << false << SQLITE_OK << "那边";
    }
    void checkAndWriteAreOneStep() {
        QFETCH(int, lock);
        QFETCH(bool, joinedByWrite);
        QFETCH(int, otherDeskBetween);
        QFETCH(QString, ownerOfC1);
        fixture::TempDatabase db;
        OtherDesk other(db.file());
        // The two outcomes exclude each other: this desk's insert is kept exactly when the other
        // desk was turned away.
        const bool ownWriteKept = otherDeskBetween == SQLITE_BUSY;
        QString status;
        {
            Transaction transaction(static_cast<Transaction::Lock>(lock));
            // An optional, so that the joining part exists only in the rows that ask for it. Being
            // declared later, it is also destroyed before the outer transaction.
            std::optional<Transaction> part;
            if (joinedByWrite) part.emplace(Transaction::Write);
            auto found = RunQuery(kFindClass, {"C1"}, status);
            QVERIFY2(found, qPrintable(status));
            // The check finds no C1, and the insert further down relies on that still being true.
            QVERIFY(found->AtEnd());
            found->Close();

            QCOMPARE(other.AddClass("C1", "那边"), otherDeskBetween);

            // In the deferred row the check has fixed a snapshot from before the other desk's
            // insert. In WAL mode SQLite refuses to let such a reader start writing, so the
            // statement fails and 那边 keeps C1.
            RunQuery(kAddClass, {"C1", "这边", "李", ""}, status);
            QCOMPARE(data::IsFailure(status), !ownWriteKept);
            if (part) QCOMPARE(part->Commit(status), ownWriteKept);
            QCOMPARE(transaction.Commit(status), ownWriteKept);
        }
        // Once this desk is done, the other writes again.
        QCOMPARE(other.AddClass("C2", "后来"), SQLITE_OK);
        QCOMPARE(db.Rows("select class_NO, class_Name from class_Form order by class_NO"),
                 (QList<QStringList>{{"C1", ownerOfC1}, {"C2", "后来"}}));
    }

    // A write lock that comes after the first statement cannot cover that statement's
    // check: rather than pretend, the whole transaction fails and writes nothing.
    void aWriteTransactionCannotJoinLate() {
        fixture::TempDatabase db;
        QString status;
        {
            Transaction transaction;
            RunQuery(kFindClass, {"C1"}, status);
            // The find above has already run, so this request for a write lock comes too late to
            // protect it.
            Transaction part(Transaction::Write);
            RunQuery(kAddClass, {"C1", "这边", "李", ""}, status);
            QVERIFY2(data::IsFailure(status), qPrintable(status));
            QVERIFY(part.Failed());
            QVERIFY(!part.Commit(status));
            // The outer transaction must fail along with the part that joined it, although it
            // asked for no write lock itself.
            QVERIFY(!transaction.Commit(status));
        }
        // The status comes from the refused commit, which must leave a failure text for the caller
        // to show.
        QVERIFY2(status.startsWith(QString::fromUtf8(data::kFailurePrefix)), qPrintable(status));
        QCOMPARE(db.Value("select count(*) from class_Form"), "0");
    }
};

QTEST_GUILESS_MAIN(TestTransaction)
#include "test_transaction.moc"
