// A database file replaced under the running program: copied over (the same file, new
// contents) or moved over (a new file at the name), after the program has written.

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <utility>

#include "data/connection.h"
#include "data/runquery.h"
#include "fixture/testdb.h"
#include "reliability/faultvfs.h"

using data::RunQuery;

namespace {

// A consistent copy of the file as it is now, with nothing left in a write-ahead log: what a
// backup of the school is.
bool CopyWhole(const QString& from, const QString& to) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(from).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) !=
        SQLITE_OK)
        return false;
    sqlite3_stmt* stmt = nullptr;
    bool ok = sqlite3_prepare_v2(db, "vacuum into ?", -1, &stmt, nullptr) == SQLITE_OK;
    const QByteArray target = QFile::encodeName(to);
    ok = ok && sqlite3_bind_text(stmt, 1, target.constData(), -1, SQLITE_TRANSIENT) == SQLITE_OK &&
         sqlite3_step(stmt) == SQLITE_DONE;
    sqlite3_finalize(stmt);
    sqlite3_close_v2(db);
    return ok;
}

// The bytes of `from` written into the file at `to` itself, as `cp` does.
bool CopyOver(const QString& from, const QString& to) {
    QFile source(from);
    QFile target(to);
    if (!source.open(QIODevice::ReadOnly) || !target.open(QIODevice::WriteOnly)) return false;
    return target.write(source.readAll()) == source.size();
}

// A new file put at the name of `to`, as `mv` does.
bool MoveOver(const QString& from, const QString& to) {
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

// The class numbers of the file, in order, read past the program.
QStringList ClassesIn(const QString& file) {
    sqlite3* db = nullptr;
    QStringList numbers;
    if (sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READONLY, nullptr) ==
        SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db, "select class_NO from class_Form order by class_NO", -1, &stmt,
                           nullptr);
        while (stmt && sqlite3_step(stmt) == SQLITE_ROW)
            numbers << QString::fromUtf8(
                reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
        sqlite3_finalize(stmt);
    }
    sqlite3_close_v2(db);
    return numbers;
}

}  // namespace

class TestReplaced : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void initTestCase() {
        fixture::UseTemporaryEnvironment();
        // Passes everything through; one test below acts at a chosen moment under it.
        proof::InstallFaultFileSystem();
    }

    void replacedFileIsKeptAndToldOnce_data() {
        QTest::addColumn<bool>("move");
        QTest::addColumn<bool>("sameSchool");
        QTest::newRow("another school copied over") << false << false;
        QTest::newRow("another school moved over") << true << false;
        QTest::newRow("a backup of the same school copied over") << false << true;
        QTest::newRow("a backup of the same school moved over") << true << true;
    }
    void replacedFileIsKeptAndToldOnce() {
        QFETCH(bool, move);
        QFETCH(bool, sameSchool);
        fixture::TempDatabase db;
        QTemporaryDir spare;
        const QString replacement = spare.path() + "/Status.db";
        QString status;
        // Enough writes that the log holds pages the replacement's own differ from.
        for (int i = 0; i < 300; ++i)
            RunQuery("insert into class_Form values (?, 'n', 't', '')",
                     {QStringLiteral("old%1").arg(i, 3, 10, QLatin1Char('0'))}, status);
        QCOMPARE(status, "insert query successful");
        if (sameSchool) {
            QVERIFY(CopyWhole(db.file(), replacement));
        } else {
            fixture::TempDatabase other;
            other.Exec("insert into class_Form values ('new', 'n', 't', '')");
            QVERIFY(CopyWhole(other.file(), replacement));
        }
        data::SetDataFolder(db.folder());
        // Written after the backup was taken: the replacement does not hold it.
        RunQuery("insert into class_Form values ('after', 'n', 't', '')", {}, status);
        QCOMPARE(status, "insert query successful");
        QStringList expected = ClassesIn(replacement) << "later";
        expected.sort();
        const qint64 size = QFileInfo(replacement).size();
        QVERIFY(move ? MoveOver(replacement, db.file()) : CopyOver(replacement, db.file()));

        // The first statement is told, once; every later one runs on the new file.
        QVERIFY(!RunQuery("select * from class_Form", {}, status));
        QVERIFY2(status.startsWith("查询错误: 数据库文件在程序运行中被替换"), qPrintable(status));
        QVERIFY(RunQuery("select * from class_Form", {}, status));
        QCOMPARE(status, QStringLiteral("查询到%1 条记录 ").arg(expected.size() - 1));
        RunQuery("insert into class_Form values ('later', 'n', 't', '')", {}, status);
        QCOMPARE(status, "insert query successful");
        data::SettleDatabase();
        QCOMPARE(db.Rows("pragma integrity_check"), QList<QStringList>{{"ok"}});
        QCOMPARE(ClassesIn(db.file()), expected);
        QVERIFY(QFileInfo(db.file()).size() >= size);
    }

    // The folder above the school's folder is renamed and another school's takes its name:
    // the file at the database's path is another one, though neither the file nor its own
    // folder was touched.
    void schoolSwappedByAFolderAboveIsAReplacedFile() {
        fixture::TempDatabase first;
        first.Exec("insert into class_Form values ('first', 'n', 't', '')");
        fixture::TempDatabase second;
        second.Exec("insert into class_Form values ('second', 'n', 't', '')");
        QTemporaryDir place;
        const QString current = place.path() + "/current";
        const QString other = place.path() + "/other";
        for (const auto& [from, folder] :
             {std::pair{first.file(), current}, std::pair{second.file(), other}}) {
            QVERIFY(QDir().mkpath(folder + "/school/Data"));
            QVERIFY(CopyWhole(from, data::DatabaseFileIn(folder + "/school")));
        }
        data::SetDataFolder(current + "/school");
        QString status;
        // The second read runs on the connection the first one left open.
        for (int read = 0; read < 2; ++read) {
            auto rows = RunQuery("select class_NO from class_Form", {}, status);
            QVERIFY2(rows && !rows->AtEnd(), qPrintable(status));
            QCOMPARE(rows->Fields(0).Text(), "first");
        }
        QVERIFY(MoveOver(current, place.path() + "/old"));
        QVERIFY(MoveOver(other, current));

        QVERIFY(!RunQuery("select class_NO from class_Form", {}, status));
        QVERIFY2(status.startsWith("查询错误: 数据库文件在程序运行中被替换"), qPrintable(status));
        auto rows = RunQuery("select class_NO from class_Form", {}, status);
        QVERIFY2(rows && !rows->AtEnd(), qPrintable(status));
        QCOMPARE(rows->Fields(0).Text(), "second");
    }

    // A checkpoint of another copy of the program writes the file before it records how far
    // it got; a statement that comes between must not take the file for a replaced one (and
    // throw away the log that holds the latest records).
    void fileWrittenByARunningCheckpointIsNotTakenForAnother() {
        fixture::TempDatabase db;
        QString status;
        RunQuery("insert into class_Form values ('c1', 'n', 't', '')", {}, status);
        QCOMPARE(status, "insert query successful");
        // A statement after the write, so that the log stands as the program last saw it.
        QVERIFY(RunQuery("select * from class_Form", {}, status));
        sqlite3* other = nullptr;
        QCOMPARE(sqlite3_open_v2(QFile::encodeName(db.file()).constData(), &other,
                                 SQLITE_OPEN_READWRITE, nullptr),
                 SQLITE_OK);
        QCOMPARE(
            sqlite3_exec(other, "select count(*) from sqlite_master", nullptr, nullptr, nullptr),
            SQLITE_OK);
        sqlite3_file* file = nullptr;
        QCOMPARE(sqlite3_file_control(other, "main", SQLITE_FCNTL_FILE_POINTER, &file), SQLITE_OK);
        // The checkpoint's lock, and the file written under it.
        constexpr int kCheckpointLock = 1;
        QCOMPARE(file->pMethods->xShmLock(file, kCheckpointLock, 1,
                                          SQLITE_SHM_LOCK | SQLITE_SHM_EXCLUSIVE),
                 SQLITE_OK);
        QVERIFY(::utimensat(AT_FDCWD, QFile::encodeName(db.file()).constData(), nullptr, 0) == 0);
        const bool read = RunQuery("select * from class_Form", {}, status) != nullptr;
        file->pMethods->xShmLock(file, kCheckpointLock, 1,
                                 SQLITE_SHM_UNLOCK | SQLITE_SHM_EXCLUSIVE);
        sqlite3_close_v2(other);
        QVERIFY2(read, qPrintable(status));
        QCOMPARE(status, "查询到1 条记录 ");
        QCOMPARE(ClassesIn(db.file()), QStringList{"c1"});
    }

    // Another copy's checkpoint that ends at any moment of a statement, among them between
    // the program's reading of the file's mark and of its log's copy state, is never taken
    // for a replacement by that statement or the next.
    void checkpointEndingAtAnyMomentIsNotTakenForAReplacement() {
        fixture::TempDatabase db;
        sqlite3* other = nullptr;
        QCOMPARE(sqlite3_open_v2(QFile::encodeName(db.file()).constData(), &other,
                                 SQLITE_OPEN_READWRITE, nullptr),
                 SQLITE_OK);
        const QByteArray file = QFile::encodeName(db.file());
        QString status;
        int moment = 1;
        for (bool ran = true; ran; ++moment) {
            // Something in the log for the checkpoint to copy into the file.
            const QByteArray insert = "insert into class_Form values ('m" +
                                      QByteArray::number(moment) + "', 'n', 't', '')";
            QCOMPARE(sqlite3_exec(other, insert.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
            QVERIFY2(RunQuery("select * from class_Form", {}, status), qPrintable(status));
            proof::BeforeIndexMap(moment, [&] {
                int log = 0;
                int copied = 0;
                if (sqlite3_wal_checkpoint_v2(other, nullptr, SQLITE_CHECKPOINT_PASSIVE, &log,
                                              &copied) != SQLITE_OK ||
                    log == 0 || copied != log)
                    return;
                // The checkpoint's writes land on a tick of the file's clock of their own.
                const struct timespec times[2] = {{0, UTIME_OMIT}, {1000000000 + moment, 0}};
                QVERIFY(::utimensat(AT_FDCWD, file.constData(), times, 0) == 0);
            });
            const bool read = RunQuery("select * from class_Form", {}, status) != nullptr;
            ran = proof::IndexMapStepRan();
            QVERIFY2(read, qPrintable(QStringLiteral("moment %1: %2").arg(moment).arg(status)));
            QVERIFY2(RunQuery("select * from class_Form", {}, status),
                     qPrintable(QStringLiteral("after moment %1: %2").arg(moment).arg(status)));
        }
        sqlite3_close_v2(other);
        QCOMPARE(db.Value("select count(*) from class_Form where class_NO like 'm%'"),
                 QString::number(moment - 1));
    }

    // A file that stays the one opened is never taken for a replaced one, however much is
    // written and checkpointed into it meanwhile.
    void fileWrittenOnlyByTheProgramIsNeverTakenForAnother() {
        fixture::TempDatabase db;
        QString status;
        for (int i = 0; i < 1500; ++i) {
            RunQuery("insert into class_Form values (?, 'n', 't', '')",
                     {QStringLiteral("c%1").arg(i)}, status);
            QCOMPARE(status, "insert query successful");
            // Another program's checkpoint now and then, as a second copy of the program makes.
            if (i % 300 == 150) db.Rows("pragma wal_checkpoint(PASSIVE)");
        }
        QCOMPARE(db.Value("select count(*) from class_Form"), "1500");
    }

    // chmod 444 on the file while the program runs changes its status time and nothing of
    // its contents: the school became read-only, nothing replaced it, and the log that holds
    // the latest records is kept.
    void fileMadeReadOnlyIsToldAsReadOnly() {
        fixture::TempDatabase db;
        QString status;
        for (int i = 0; i < 300; ++i)
            RunQuery("insert into class_Form values (?, 'n', 't', '')",
                     {QStringLiteral("c%1").arg(i, 3, 10, QLatin1Char('0'))}, status);
        QCOMPARE(status, "insert query successful");
        const QFile::Permissions writable = QFile::permissions(db.file());
        QVERIFY(QFile::setPermissions(db.file(),
                                      QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));

        QVERIFY2(RunQuery("select * from class_Form", {}, status), qPrintable(status));
        QCOMPARE(status, "查询到300 条记录 ");
        RunQuery("insert into class_Form values ('ro', 'n', 't', '')", {}, status);
        // The super-user writes a file whatever its mode says, and so the program does then.
        if (::access(QFile::encodeName(db.file()).constData(), W_OK) == 0)
            QCOMPARE(status, "insert query successful");
        else
            QVERIFY2(status.startsWith("查询错误: 数据库文件或其文件夹只读，无法保存"),
                     qPrintable(status));

        QVERIFY(QFile::setPermissions(db.file(), writable));
        RunQuery("insert into class_Form values ('rw', 'n', 't', '')", {}, status);
        QCOMPARE(status, "insert query successful");
        data::SettleDatabase();
        QCOMPARE(db.Rows("pragma integrity_check"), QList<QStringList>{{"ok"}});
        QCOMPARE(db.Value("select count(*) from class_Form where class_NO like 'c%'"), "300");
        QCOMPARE(db.Value("select count(*) from class_Form where class_NO = 'rw'"), "1");
    }
};

QTEST_GUILESS_MAIN(TestReplaced)
#include "test_replaced.moc"
