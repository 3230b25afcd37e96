// Snapshots made side by side (two commands in one second, two desks signing in at once), the
// folders a backup goes into, what killed runs leave behind, and a database put back by hand in
// another journal mode.

#include <sqlite3.h>
#include <sys/stat.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>

#include "data/backup.h"
#include "data/connection.h"
#include "data/runquery.h"
#include "exchange/csvwriter.h"
#include "exchange/table.h"
#include "fixture/testdb.h"

namespace {

// Makes this same test program act as a single desk instead of running the tests; main looks for
// it first.
const char* const kDeskFlag = "--daily-desk";

// Starts from the system environment, so that the child still finds its libraries and tools, and
// redirects only the home and XDG folders. The child's settings then land under `home` and not in
// the account of whoever runs the tests.
QProcessEnvironment AdminEnvironment(const QString& home) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home);
    env.insert("XDG_CONFIG_HOME", home + "/config");
    env.insert("XDG_DATA_HOME", home + "/data");
    return env;
}

// The mask keeps the permission bits with setuid, setgid and sticky, and drops the file type. A
// path that cannot be examined gives 0, which equals none of the modes these tests expect.
mode_t ModeOf(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return 0;
    return st.st_mode & 07777;
}

// Hidden files are listed too, so a temporary file with a leading dot shows up in the comparisons.
// Sorting by name makes the result independent of the order on disk.
QStringList Files(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// A file as a killed run of an earlier process leaves it: last written an hour before.
void Plant(const QString& path, bool older = true) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("half a file");
    file.close();
    // The file is closed before its time is set, because writing out buffered bytes later would
    // bring the time back to now. setFileTime needs an open file, and ReadWrite reopens it without
    // cutting its content.
    if (older) {
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(-3600),
                                 QFileDevice::FileModificationTime));
    }
}

// Asks over a new plain connection. WAL mode is recorded in the database file itself, so the
// answer describes the file and not the state of the program's own connection.
QString JournalMode(const QString& file) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &stmt, nullptr);
    QString mode;
    if (sqlite3_step(stmt) == SQLITE_ROW)
        mode = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
    sqlite3_finalize(stmt);
    sqlite3_close_v2(db);
    return mode;
}

// A desk signing in: told "go" on its input, it takes the day's snapshot for `day` and says
// what came of it ("made <file>", "found", or "failed <detail>").
int RunDesk(const QString& folder, const QString& day) {
    fixture::UseTemporaryEnvironment();
    data::SetDataFolder(folder);
    std::fputs("ready\n", stdout);
    // Output to a pipe is buffered in blocks. Without the flush the parent would wait for "ready"
    // while this process waits for "go".
    std::fflush(stdout);
    char line[16] = {};
    // What the line says does not matter, only that it arrives. If the input ends first, exit code
    // 2 tells this case from a snapshot attempt, which exits with 0 even when it failed.
    if (!std::fgets(line, sizeof line, stdin)) return 2;
    // The time is built from the day passed in, so the parent can play several days in a row
    // without waiting for the clock.
    const QDateTime when(QDate::fromString(day, Qt::ISODate), QTime(7, 30));
    const data::BackupResult result = data::TakeDailySnapshot(when);
    if (!result.ok())
        std::printf("failed %s\n", qPrintable(result.detail));
    else if (result.file.isEmpty())
        std::printf("found\n");
    else
        std::printf("made %s\n", qPrintable(QFileInfo(result.file).fileName()));
    return 0;
}

}  // namespace

class TestSnapshots : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void initTestCase() { fixture::UseTemporaryEnvironment(); }

    // ---- Side by side.

    void twoBackupsAtOnceEachKeepASnapshotOfItsOwn() {
        fixture::TempDatabase db;
        db.Exec("insert into class_Form values ('C1', '一班', '王', '')");
        // Settled first, so that the row stands in the main file before other processes open the
        // database.
        data::SettleDatabase();
        QTemporaryDir home;
        const QString folder = data::BackupsFolder();
        // The race is repeated, since a single round could pass merely because one process
        // finished before the other began.
        for (int round = 0; round < 5; ++round) {
            QProcess first, second;
            for (QProcess* desk : {&first, &second}) {
                desk->setProcessEnvironment(AdminEnvironment(home.path()));
                // Both processes are started before either is waited for, so that their runs can
                // overlap. QUILLON_ADMIN is a path supplied by the build.
                desk->start(QStringLiteral(QUILLON_ADMIN), {"backup", "--data-dir", db.folder()});
            }
            for (QProcess* desk : {&first, &second}) {
                QVERIFY(desk->waitForFinished(60000));
                QVERIFY2(desk->exitCode() == 0,
                         qPrintable(QString::fromUtf8(desk->readAllStandardError())));
            }
            const QStringList names = Files(folder);
            // Each round adds two files: 2 after the first, 10 after the fifth. A shared name
            // would give fewer, and a working file left behind would give more.
            QCOMPARE(names.size(), 2 * (round + 1));
            for (const QString& name : names) {
                // The number of files is not enough, because two writers could have mixed their
                // output in one of them. Each file is therefore opened with the password and must
                // hold the one class.
                const data::BackupResult check =
                    data::CheckDatabaseFile(folder + '/' + name, data::DatabasePassword());
                QVERIFY2(check.ok(), qPrintable(name + ": " + check.detail));
                QCOMPARE(check.counts.classes, 1);
            }
        }
    }

    void twoDesksSigningInTogetherMakeOneDailySnapshot() {
        fixture::TempDatabase db;
        data::SettleDatabase();
        const QDate first = QDate::currentDate();
        const QString folder = data::BackupsFolder();
        // Every round moves on one day, so each starts without a snapshot of its day and the race
        // is run afresh.
        for (int round = 0; round < 5; ++round) {
            const QString day = first.addDays(round).toString(Qt::ISODate);
            QProcess desks[2];
            for (QProcess& desk : desks) {
                desk.start(QCoreApplication::applicationFilePath(),
                           {QString::fromLatin1(kDeskFlag), db.folder(), day});
                // Waits until the desk has started and then consumes its "ready" line, so that the
                // output read later holds the outcome alone.
                QVERIFY(desk.waitForReadyRead(60000));
                desk.readLine();
            }
            // Both desks are released only after both are ready. They then compete over the
            // snapshot itself and not over how fast each process starts.
            for (QProcess& desk : desks) desk.write("go\n");
            QStringList outcomes;
            for (QProcess& desk : desks) {
                QVERIFY(desk.waitForFinished(60000));
                outcomes << QString::fromUtf8(desk.readAllStandardOutput()).trimmed();
            }
            const QString stamp = first.addDays(round).toString("yyyyMMdd");
            // The stamp is part of the file name, so for 5 March 2026 the filter is
            // "Status-20260305-", which leaves out the snapshots of the other rounds.
            const QStringList ofTheDay = Files(folder).filter("Status-" + stamp + "-");
            QCOMPARE(ofTheDay.size(), 1);
            // Either desk may win. Sorting puts "found" ahead of "made ...", so one expected list
            // covers both cases.
            outcomes.sort();
            QCOMPARE(outcomes, (QStringList{"found", "made " + ofTheDay.first()}));
        }
    }

    // ---- Where a backup goes.

    void aBackupLeavesTheModeOfAFolderThatStands_data() {
        // Modes that differ from owner-only would reveal a backup that tightens the folder. 0700
        // is the case in which nothing would be visible anyway.
        QTest::addColumn<int>("mode");
        QTest::newRow("shared with the group") << 0775;
        QTest::newRow("read by all") << 0755;
        QTest::newRow("open to all") << 0777;
        QTest::newRow("the owner's own") << 0700;
    }
    void aBackupLeavesTheModeOfAFolderThatStands() {
        QFETCH(int, mode);
        fixture::TempDatabase db;
        QTemporaryDir place;
        const QString shared = place.path() + "/shared";
        QVERIFY(QDir().mkdir(shared));
        // Set with chmod, because the mode that mkdir gives depends on the umask of whoever runs
        // the tests.
        QCOMPARE(::chmod(QFile::encodeName(shared).constData(), mode_t(mode)), 0);
        const QString target = shared + "/学籍备份.db";
        const data::BackupResult result = data::SnapshotDatabase(target);
        QVERIFY2(result.ok(), qPrintable(result.detail));
        QCOMPARE(ModeOf(shared), mode_t(mode));
        // The backup itself is owner-only even inside a folder open to all, since it holds the
        // whole database.
        QCOMPARE(ModeOf(target), mode_t(0600));
        // Nothing but the finished backup may stand in the folder, so no working file or journal
        // is left beside it.
        QCOMPARE(Files(shared), QStringList{"学籍备份.db"});
    }

    void aBackupMakesMissingFoldersOwnerOnly() {
        fixture::TempDatabase db;
        QTemporaryDir place;
        // QTemporaryDir creates its folder owner-only. Widening it to 0755 lets the test tell a
        // folder left alone from one that was set to 0700.
        QCOMPARE(::chmod(QFile::encodeName(place.path()).constData(), 0755), 0);
        const QString target = place.path() + "/new/deeper/学籍备份.db";
        QVERIFY(data::SnapshotDatabase(target).ok());
        QCOMPARE(ModeOf(place.path()), mode_t(0755));
        // Both missing levels are checked, since a recursive mkdir could restrict the last one and
        // leave the level above it open.
        QCOMPARE(ModeOf(place.path() + "/new"), mode_t(0700));
        QCOMPARE(ModeOf(place.path() + "/new/deeper"), mode_t(0700));
        QCOMPARE(ModeOf(target), mode_t(0600));
    }

    void aRestoreLeavesTheModeOfTheDataFolder() {
        fixture::TempDatabase db;
        const QString chosen = db.folder() + "/chosen.db";
        QVERIFY(data::SnapshotDatabase(chosen).ok());
        const QString folder = db.folder() + "/Data";
        // 0750 differs from the 0700 expected for the backups folder, so a restore that recreated
        // or tightened the data folder would show.
        QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 0750), 0);
        const data::BackupResult result = data::RestoreDatabase(chosen);
        QVERIFY2(result.ok(), qPrintable(result.detail));
        QCOMPARE(ModeOf(folder), mode_t(0750));
        QCOMPARE(ModeOf(data::BackupsFolder()), mode_t(0700));
    }

    // ---- What killed runs left.

    void leftoversOfEarlierRunsGo_data() {
        // Four moments at which leftovers have to be cleared. The same planted files are used for
        // each of them.
        QTest::addColumn<QString>("when");
        QTest::newRow("at the start") << "start";
        QTest::newRow("before a backup") << "backup";
        QTest::newRow("before the snapshot of an import") << "import";
        QTest::newRow("before a restore") << "restore";
    }
    void leftoversOfEarlierRunsGo() {
        QFETCH(QString, when);
        fixture::TempDatabase db;
        const QString chosen = db.folder() + "/chosen.db";
        QVERIFY(data::SnapshotDatabase(chosen).ok());
        const QString backups = data::BackupsFolder();
        const QString beside = db.folder() + "/Data";
        // The backups folder may not exist yet, because the snapshot above went to a path chosen
        // by the test.
        QVERIFY(QDir().mkpath(backups));
        // Removed: the program's working names, written before this process started.
        const QStringList gone = {
            backups + "/Status-20260101-080000.db.partial",
            backups + "/Status-20260101-080001-restore.db.partial",
            backups + "/Status-20260101-080001-restore.db.partial-journal",
            backups + "/Status-20260101-080002-import.db.partial",
            beside + "/Status.db.restoring",
            beside + "/Status.db.restoring-copy",
            beside + "/Status.db.creating",
            beside + "/Status.db.copying",
            beside + "/Status.db.copying.creating-wal",
        };
        // Kept: finished snapshots, names the program does not make, and a working file
        // written since this process started (another desk may be writing it).
        const QStringList kept = {
            backups + "/Status-20260101-070000.db",
            backups + "/Status-20260101-070000-restore.db",
            backups + "/notes.partial",
            backups + "/Status-20260101-080003.db.partial.txt",
            beside + "/Status.db.restoring.old",
            beside + "/Other.db.restoring",
        };
        // Both lists get the same old time, so for these files the name alone decides what goes.
        for (const QString& path : gone + kept) Plant(path);
        // The opposite case: a name the cleanup would match, but written just now. Only its age
        // protects it.
        const QString fresh = backups + "/Status-20260101-080004.db.partial";
        Plant(fresh, false);

        if (when == "start") data::RemoveLeftovers();
        if (when == "backup") QVERIFY(data::SnapshotIntoBackups().ok());
        if (when == "import") QVERIFY(data::SnapshotBeforeChange("import").ok());
        if (when == "restore") QVERIFY(data::RestoreDatabase(chosen).ok());
        for (const QString& path : gone) QVERIFY2(!QFile::exists(path), qPrintable(path));
        // Checked file by file, not as an exact listing, because the backup, import and restore
        // cases may add snapshots of their own. The chosen snapshot must survive as well, even
        // when it has just been restored from.
        for (const QString& path : kept + QStringList{fresh, chosen})
            QVERIFY2(QFile::exists(path), qPrintable(path));
    }

    void leftoversOfEarlierExportsGoBeforeTheNextOne() {
        QTemporaryDir place;
        const QString old = place.path() + "/.学生.xlsx.quillon-Ab12Cd";
        const QString oldCsv = place.path() + "/.成绩.csv.quillon-Zz99Yy";
        const QString fresh = place.path() + "/.学生.xlsx.quillon-Ef34Gh";
        // Hidden files of other programs look alike but are not ours.
        const QStringList foreign = {place.path() + "/.学生.xlsx.Ab12Cd",
                                     place.path() + "/.quillon-Ab12Cd",
                                     place.path() + "/.学生.xlsx.quillon-Ab12Cd.bak"};
        // The old files carry the names of other exports, one .xlsx and one .csv, so the cleanup
        // may not be limited to the name or format being written next.
        for (const QString& path : QStringList{old, oldCsv} + foreign) Plant(path);
        Plant(fresh, false);
        exchange::ListSource rows({"班号", "班名"}, {{"C1", "一班"}});
        QString error;
        QCOMPARE(exchange::WriteCsv(place.path() + "/班级.csv", rows, {}, error),
                 exchange::Outcome::Written);
        QVERIFY(!QFile::exists(old));
        QVERIFY(!QFile::exists(oldCsv));
        for (const QString& path : foreign + QStringList{fresh, place.path() + "/班级.csv"})
            QVERIFY2(QFile::exists(path), qPrintable(path));
        // The leading dot in the filter matches the hidden working name of this export but not the
        // finished 班级.csv, so the list is empty once the working file has been renamed or removed.
        QCOMPARE(Files(place.path()).filter(".班级.csv"), QStringList());
    }

    // ---- A database put back by hand.

    void aFilePutBackInRollbackJournalModeIsTurnedIntoWal_data() {
        // In the second case the program already has the old file open when another takes its
        // place; in the first it has not run a query yet.
        QTest::addColumn<bool>("whileRunning");
        QTest::newRow("put back before the program starts") << false;
        QTest::newRow("moved over the file while the program runs") << true;
    }
    void aFilePutBackInRollbackJournalModeIsTurnedIntoWal() {
        QFETCH(bool, whileRunning);
        fixture::TempDatabase db;
        db.Exec("insert into class_Form values ('C1', '一班', '王', '')");
        const QString copy = db.folder() + "/copy.db";
        // Copied while only C1 exists. C2 is added afterwards to the original alone, so the rows
        // read at the end tell which of the two files was used.
        QVERIFY(QFile::copy(db.file(), copy));
        db.Exec("insert into class_Form values ('C2', '二班', '李', '')");
        QString status;
        // This query makes the program open the original, so the later rename happens under a live
        // connection.
        if (whileRunning) {
            data::RunQuery("select * from class_Form", {}, status);
            QVERIFY2(!data::IsFailure(status), qPrintable(status));
        }
        sqlite3* handle = nullptr;
        QCOMPARE(sqlite3_open_v2(QFile::encodeName(copy).constData(), &handle,
                                 SQLITE_OPEN_READWRITE, nullptr),
                 SQLITE_OK);
        // Switches the copy to a rollback journal, and the check below confirms it. Without that,
        // the final comparison with "wal" could pass without any conversion.
        QCOMPARE(sqlite3_exec(handle, "pragma journal_mode=delete", nullptr, nullptr, nullptr),
                 SQLITE_OK);
        sqlite3_close_v2(handle);
        QCOMPARE(JournalMode(copy), "delete");
        // rename puts the copy at the path in one step. A connection opened earlier still refers
        // to the old file, which no longer has that name.
        QCOMPARE(
            ::rename(QFile::encodeName(copy).constData(), QFile::encodeName(db.file()).constData()),
            0);
        // Told once that the file was replaced, when the program held the one before.
        if (whileRunning) data::RunQuery("select * from class_Form", {}, status);
        // By this call the program must have opened the new file, so success is required here,
        // while the result of the call before it is left unchecked.
        const auto rows = data::RunQuery("select class_NO from class_Form", {}, status);
        QVERIFY2(!data::IsFailure(status), qPrintable(status));
        QCOMPARE(db.Rows("select class_NO from class_Form"), QList<QStringList>{{"C1"}});
        QCOMPARE(JournalMode(db.file()), "wal");
    }
};

// Written out instead of using Qt Test's macro, because the program has two roles. The flag must
// be handled before qExec, which would reject it as an unknown option. Four arguments are the
// program name, the flag, the folder and the day.
int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    if (argc == 4 && qstrcmp(argv[1], kDeskFlag) == 0)
        return RunDesk(QString::fromLocal8Bit(argv[2]), QString::fromLatin1(argv[3]));
    TestSnapshots test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_snapshots.moc"
