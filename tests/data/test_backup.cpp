/*
 * Checks that snapshots, restores, schema repair and the backup, restore and verify commands keep
 * a school's records whole, also while other processes write, hold the file or are killed. The
 * usual path is to fill a temporary database, snapshot it to a chosen file, change one side so
 * that the two can be told apart, restore, and compare what stands in the database afterwards. The
 * helpers at the top mostly open files with plain SQLite, so the data layer isn't its own judge
 * and can't repair a file before it is looked at. Separate processes play the other desks and the
 * interrupted tool.
 */
#include <signal.h>
#include <sqlite3.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include "data/backup.h"
#include "data/connection.h"
#include "data/gate.h"
#include "data/runquery.h"
#include "data/transaction.h"
#include "fixture/testdb.h"
#include "fixture/tool.h"

using data::BackupProblem;
using data::SchemaFinding;
using Findings = QList<data::SchemaFinding>;

// Lets the tables of test rows carry the enum as a column. It has to stand at global scope, before
// addColumn or QFETCH uses the type.
Q_DECLARE_METATYPE(data::BackupProblem)

namespace data {
// How a finding reads in a failed comparison.
char* toString(const SchemaFinding& finding) {
    // Qt Test finds this function through the namespace of its argument, and frees the returned
    // text itself. The last arg call fills %2 to %4 in one pass, so an object's name that contains
    // a percent sign and a digit isn't filled in again.
    return QTest::toString(QStringLiteral("%1 %2 %3 on %4")
                               .arg(int(finding.kind))
                               .arg(finding.type, finding.name, finding.table));
}
}  // namespace data

namespace {

// Gives an empty array for a file that can't be opened as well as for an empty one. For a database
// it covers the main file alone: a change that still stands in the write-ahead log is not in these
// bytes.
QByteArray Bytes(const QString& file) {
    QFile in(file);
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

// Rewrites the file in place, keeping its name. A failed QVERIFY returns from this helper only;
// the test is marked as failed, but the caller goes on.
void WriteBytes(const QString& file, const QByteArray& bytes) {
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(bytes);
}

// Plain SQL on any file, past the program's data layer.
QList<QStringList> Rows(const QString& file, const QString& sql) {
    // Opened for writing because Exec runs through here too, but without the create flag, so a
    // wrong path stops the test program instead of making an empty database.
    sqlite3* db = nullptr;
    QList<QStringList> rows;
    if (sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) !=
        SQLITE_OK)
        qFatal("cannot open %s", qPrintable(file));
    // Waits up to 5 seconds for a lock held by another connection, where SQLite would otherwise
    // report busy at once.
    sqlite3_busy_timeout(db, 5000);
    sqlite3_stmt* stmt = nullptr;
    // Only the first statement of the text is compiled, so callers pass one statement at a time;
    // that is why the tamper rows further down are lists of strings.
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &stmt, nullptr) != SQLITE_OK)
        qFatal("bad test statement %s: %s", qPrintable(sql), sqlite3_errmsg(db));
    // A statement without rows, such as an insert or a create, does its work in the first step and
    // leaves the list empty. A NULL column comes out as an empty string.
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        QStringList row;
        for (int c = 0; c < sqlite3_column_count(stmt); ++c)
            row << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, c)));
        rows << row;
    }
    sqlite3_finalize(stmt);
    sqlite3_close_v2(db);
    return rows;
}

// The first column of the first row, or an empty string when there is no row, since value() gives
// a default for an index out of range.
QString Value(const QString& file, const QString& sql) { return Rows(file, sql).value(0).value(0); }

void Exec(const QString& file, const QString& sql) { Rows(file, sql); }

// Sorted by the query, so comparisons don't depend on the order in which classes were added. Most
// tests tell one state of a school from another by this list.
QStringList Classes(const QString& file) {
    QStringList classes;
    for (const QStringList& row : Rows(file, "select class_NO from class_Form order by class_NO"))
        classes << row.first();
    return classes;
}

// A school of `scores` scores in one class, so the files differ in size as well as content.
void FillSchool(const fixture::TempDatabase& db, const QString& classNo, int scores) {
    // Adds one class and numbers its scores from B0000001, so scores = 3 ends at B0000003. Each
    // call starts again from 1, so a second fill of the same database would repeat the keys unless
    // the earlier scores are deleted first, as the test of killed restores does.
    db.Exec("insert into class_Form values (?, '班', '师', '')", {classNo});
    // arg() fills just the lowest-numbered marker, %1. The %07 in SQLite's printf could itself be
    // read as marker 7, so a second arg() call on this text would spoil it; the class is bound as
    // a parameter instead.
    db.Exec(QString("with recursive n(i) as (select 1 union all select i + 1 from n where i < %1) "
                    "insert into score_Form select printf('B%07d', i), '2005-1', ?, 'S' || i, "
                    "'语文', '70' from n")
                .arg(scores),
            {classNo});
    QCOMPARE(db.Value("select count(*) from score_Form where score_Cla=?", {classNo}).toInt(),
             scores);
}

// What the file holds besides the program's schema, read past the program's data layer.
Findings SchemaOf(const QString& file) {
    // Opened read-only, so looking at the schema can't change it. Any failure ends the test
    // program, so an empty list means that nothing was found, not that nothing could be read.
    sqlite3* db = nullptr;
    Findings findings;
    QString error;
    if (sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READONLY, nullptr) !=
            SQLITE_OK ||
        !data::FindSchemaDifferences(db, findings, error))
        qFatal("cannot read the schema of %s: %s", qPrintable(file), qPrintable(error));
    sqlite3_close_v2(db);
    return findings;
}

// Whether the file holds the program's schema and nothing besides, read past the data layer.
bool Alone(const QString& file) {
    // Stricter than an empty list from SchemaOf as a way to sort files: the tests use it to tell a
    // file with just the program's schema from one that has so much as a view of its own.
    sqlite3* db = nullptr;
    bool alone = false;
    QString error;
    if (sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READONLY, nullptr) !=
            SQLITE_OK ||
        !data::HoldsTheProgramsSchemaAlone(db, alone, error))
        qFatal("cannot read the schema of %s: %s", qPrintable(file), qPrintable(error));
    sqlite3_close_v2(db);
    return alone;
}

// Every row of every table of a restored database, the engine's figures among them, with
// its row number; of the history, the restore's own entry without its time and hash, which
// are the moment's.
QStringList Contents(const QString& file) {
    // Used to compare two restored databases row for row. Row numbers are part of each line, so
    // the same rows stored in another order count as different.
    QStringList lines;
    for (const QStringList& table :
         Rows(file, "select name from sqlite_master where type = 'table' order by name")) {
        const QString name = table.first();
        const QString sql =
            name == "history_Form"
                ? "select rowid, history_Table, history_Key, history_User, history_New, "
                  "case when history_Table = 'restore' then '' else history_Time || history_Hash "
                  "end from history_Form order by rowid"
                : QString("select rowid, * from \"%1\" order by rowid").arg(name);
        // Joins the columns with a control character that isn't expected in the data, so the
        // values "a", "bc" and "ab", "c" give different lines.
        for (const QStringList& row : Rows(file, sql)) lines << name + ": " + row.join(QChar(0x1f));
    }
    return lines;
}

// A finding for an object that the program's schema doesn't know. For a table or a view, callers
// pass its own name as the table as well.
SchemaFinding Foreign(const char* type, const char* name, const char* table) {
    return {SchemaFinding::Kind::Foreign, type, name, table};
}

// A folder that doesn't exist gives an empty list, so the checks that no snapshot was taken also
// hold when the backups folder was never made.
QStringList BackupNames(const QString& folder) {
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

}  // namespace

// Each test makes its own TempDatabase, and the calls in data:: work on whichever database the
// process has set at that moment. Connections, the folder and the operator are shared by the whole
// process, so the order of steps inside a test matters.
class TestBackup : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void initTestCase() { fixture::UseTemporaryEnvironment(); }

    // The writer commits keys W00000001, W00000002 and so on, one statement each. A snapshot that
    // holds a true moment therefore has as many rows as its highest key says: 250 rows and a
    // highest key of 250 pass, while 249 rows with that key would mean that one was lost.
    void aSnapshotWhileAnotherProcessWritesHoldsEveryCommittedRow() {
        fixture::TempDatabase db;
        // Gives the snapshot a sizeable file to copy while the writer goes on adding rows.
        FillSchool(db, "C1", 30000);
        QProcess writer;
        QTemporaryDir home;
        writer.setProcessEnvironment(fixture::ToolEnvironment(home.path()));
        writer.start(QStringLiteral(QUILLON_SCORE_WRITER), {db.folder()});
        // The writer prints its first output after its first row is committed, so from here on it
        // is known to be at work.
        QVERIFY(writer.waitForReadyRead(60000));
        // Waits, not timings: a slow machine only waits longer.
        QTRY_VERIFY_WITH_TIMEOUT(
            db.Value("select count(*) from score_Form where score_NO like 'W%'").toInt() >= 200,
            60000);
        // Read before the snapshot starts, so it is a lower bound for what the snapshot must hold.
        // mid(1) drops the W: "W00000250" becomes 250. The keys are padded to eight digits, so the
        // highest text is also the highest number.
        const int committed =
            db.Value("select max(score_NO) from score_Form where score_NO like 'W%'")
                .mid(1)
                .toInt();

        const QString snapshot = db.folder() + "/snapshot.db";
        const data::BackupResult result = data::SnapshotDatabase(snapshot);
        QVERIFY2(result.ok(), qPrintable(result.detail));
        // The writer was at work before the snapshot began and goes on after it ended.
        QCOMPARE(writer.state(), QProcess::Running);
        // A hundred more rows after the snapshot show that the writer was not left blocked by it.
        QTRY_VERIFY_WITH_TIMEOUT(
            db.Value("select max(score_NO) from score_Form where score_NO like 'W%'")
                    .mid(1)
                    .toInt() > committed + 100,
            60000);
        writer.kill();
        writer.waitForFinished();

        QCOMPARE(Value(snapshot, "PRAGMA integrity_check"), "ok");
        // Every row committed before the snapshot began, and no row without those before it.
        const int rows =
            Value(snapshot, "select count(*) from score_Form where score_NO like 'W%'").toInt();
        const int last =
            Value(snapshot, "select max(score_NO) from score_Form where score_NO like 'W%'")
                .mid(1)
                .toInt();
        QVERIFY(last >= committed);
        QCOMPARE(rows, last);
        // The result's counts, the rows in the file and the file's own tally must agree; a tally
        // taken at another moment than the rows would differ by what the writer added in between.
        QCOMPARE(result.counts.scores, 30000 + rows);
        QCOMPARE(Value(snapshot, "select row_Count from tally_Form where table_Name='score_Form'"),
                 QString::number(30000 + rows));
        // One file on its own, owner-only, that opens with the database password.
        QVERIFY(!QFile::exists(snapshot + "-wal"));
        QCOMPARE(QFile::permissions(snapshot) & 0x0077, QFileDevice::Permissions());
        QVERIFY(data::CheckDatabaseFile(snapshot, data::DatabasePassword()).ok());
    }

    void aBadFileIsRefusedAndNothingChanges_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<BackupProblem>("problem");
        QTest::addColumn<QString>("table");
        QTest::newRow("not a database") << "text" << BackupProblem::NotADatabase << "";
        QTest::newRow("empty") << "empty" << BackupProblem::NotADatabase << "";
        QTest::newRow("truncated") << "truncated" << BackupProblem::Damaged << "";
        QTest::newRow("damaged pages") << "damaged" << BackupProblem::Damaged << "";
        QTest::newRow("missing table") << "missing" << BackupProblem::MissingTable << "class_Cour";
        QTest::newRow("column order") << "columns" << BackupProblem::ColumnOrder << "course_Form";
        QTest::newRow("a view in place of a table")
            << "view" << BackupProblem::MissingTable << "student_Form";
        QTest::newRow("other password") << "password" << BackupProblem::WrongPassword << "";
        QTest::newRow("the database itself") << "same" << BackupProblem::SameFile << "";
    }
    // Each row prepares one bad file, tries to restore it, and then checks that the refusal names
    // the right problem and that the database, its log and its folder are as before.
    void aBadFileIsRefusedAndNothingChanges() {
        QFETCH(QString, kind);
        QFETCH(BackupProblem, problem);
        QFETCH(QString, table);
        fixture::TempDatabase db;
        FillSchool(db, "C1", 3000);
        const QString good = db.folder() + "/good.db";
        QVERIFY(data::SnapshotDatabase(good).ok());
        // Added after the good snapshot, so every file derived from it lacks C2. If one of them
        // were put in place after all, the class list would show it.
        db.Exec("insert into class_Form values ('C2', '二班', '', '')");

        QString bad = db.folder() + "/bad.db";
        const QByteArray bytes = Bytes(good);
        if (kind == "text") {
            WriteBytes(bad, QByteArray("班号,班名\nC1,一班\n").repeated(500));
        } else if (kind == "empty") {
            WriteBytes(bad, {});
        } else if (kind == "truncated") {
            WriteBytes(bad, bytes.left(bytes.size() / 2));
        } else if (kind == "damaged") {
            QByteArray broken = bytes;
            // Overwrites bytes 12288 to 20479, the fourth and fifth blocks of 4096. The header in
            // the first block stays whole, so the file still passes for a database and the fault
            // has to be found further in.
            for (qsizetype i = 4096 * 3; i < 4096 * 5; ++i) broken[i] = char(0x5a);
            WriteBytes(bad, broken);
        } else {
            QVERIFY(QFile::copy(good, bad));
            if (kind == "missing") Exec(bad, "drop table class_Cour");
            if (kind == "view") {
                // Reads like the table and takes appends, into a table of another name.
                Exec(bad, "alter table student_Form rename to student_Real");
                Exec(bad, "create view student_Form as select * from student_Real");
                Exec(bad,
                     "create trigger student_Put instead of insert on student_Form begin insert "
                     "into student_Real values (new.student_NO, new.student_Name, "
                     "new.student_Sex, new.student_Bir, new.student_Cla, new.student_Tel, "
                     "new.student_Esd, new.student_Adr, new.student_Rem); end");
            }
            if (kind == "columns") {
                // The same two column names in the opposite order. Copying such rows by position
                // would put names where the remarks belong, so the order alone is reason to
                // refuse.
                Exec(bad, "drop table course_Form");
                Exec(bad, "create table course_Form (course_Rem TEXT, course_Name TEXT)");
            }
            if (kind == "password") {
                // Writes the verifier of another password into the copy. The records stay readable
                // to plain SQLite; it is the program's own password check that must refuse the
                // file.
                sqlite3* raw = nullptr;
                QCOMPARE(sqlite3_open(QFile::encodeName(bad).constData(), &raw), SQLITE_OK);
                QString error;
                QVERIFY(data::WriteGateVerifier(raw, data::MakeGateVerifier("另一个密码"), error));
                sqlite3_close(raw);
            }
            if (kind == "same") bad = db.file();
        }
        // Taken after the preparations, so that they don't count as changes.
        const QByteArray before = Bytes(db.file());
        const bool hadLog = QFile::exists(db.file() + "-wal");

        const data::BackupResult result = data::RestoreDatabase(bad);
        QCOMPARE(result.problem, problem);
        QCOMPARE(result.table, table);
        // Checked by itself, the database is a good file; only the restore knows that it is also
        // the target. So the two calls agree in every row but "same".
        QCOMPARE(data::CheckDatabaseFile(bad, data::DatabasePassword()).problem,
                 kind == "same" ? BackupProblem::None : problem);
        // Compared before Classes opens the file: a plain SQLite connection that is the last to
        // close may move the log into the main file, which would change both the bytes and the
        // log.
        QCOMPARE(Bytes(db.file()), before);
        QCOMPARE(QFile::exists(db.file() + "-wal"), hadLog);
        QCOMPARE(Classes(db.file()), (QStringList{"C1", "C2"}));
        // No snapshot was taken and nothing was left beside the database.
        QCOMPARE(BackupNames(data::BackupsFolder()), QStringList());
        QCOMPARE(QDir(db.folder() + "/Data").entryList(QDir::Files), QStringList{"Status.db"});
    }

    void aRestorePutsTheFileInPlaceAndKeepsTheOldOne() {
        fixture::TempDatabase db;
        FillSchool(db, "OLD", 500);
        const QString chosen = db.folder() + "/chosen.db";
        QVERIFY(data::SnapshotDatabase(chosen).ok());
        // Written through the program, so its idle connection holds the file and the last
        // change still stands in the write-ahead log.
        QString status;
        data::RunQuery("insert into class_Form values ('NEW', '新班', '', '')", {}, status);
        QVERIFY2(!data::IsFailure(status), qPrintable(status));
        // Makes sure of the starting point: if the log were already empty, the test could not show
        // that a change standing only there reaches the safety snapshot.
        QVERIFY(QFileInfo(db.file() + "-wal").size() > 0);

        {
            // A connection of the program that is still open (a transaction under way).
            data::Transaction transaction;
            // The restore has to refuse the program's own open transaction as well. The block ends
            // the transaction, which would otherwise stand in the way of the restore that must
            // succeed further down.
            data::RunQuery("select * from class_Form", {}, status);
            QCOMPARE(data::RestoreDatabase(chosen).problem, BackupProblem::InUse);
        }
        // Another desk in the middle of a change, and one that merely stands open (at its
        // login dialog, say): its connection keeps the file's shared lock between statements,
        // so the file cannot be taken alone while it stands, and the operator is told so.
        for (const char* state : {"hold", "idle"}) {
            // The score writer takes the part of the other desk. It reports ready once its
            // statement has run and then sleeps for 60 seconds, so the restore meets the lock for
            // certain, not by timing.
            QProcess holder;
            QTemporaryDir home;
            holder.setProcessEnvironment(fixture::ToolEnvironment(home.path()));
            holder.start(QStringLiteral(QUILLON_SCORE_WRITER), {db.folder(), state});
            QVERIFY(holder.waitForReadyRead(60000));
            const data::BackupResult refused = data::RestoreDatabase(chosen);
            QVERIFY2(refused.problem == BackupProblem::InUse, qPrintable(refused.detail));
            holder.kill();
            holder.waitForFinished();
        }
        // After three refusals the change made through the program is still there, and no snapshot
        // was taken for a restore that did not happen.
        QCOMPARE(Classes(db.file()), (QStringList{"NEW", "OLD"}));
        QCOMPARE(BackupNames(data::BackupsFolder()), QStringList());

        const data::BackupResult result = data::RestoreDatabase(chosen);
        QVERIFY2(result.ok(), qPrintable(result.detail));
        // The counts stand in the order classes, students, scores, prizes: 1 class and 500 scores,
        // the contents of the chosen file and not of the database it replaces.
        QCOMPARE(result.counts, (data::RecordCounts{1, 0, 500, 0}));
        QCOMPARE(Classes(db.file()), QStringList{"OLD"});
        QCOMPARE(QFile::permissions(db.file()) & 0x0077, QFileDevice::Permissions());
        QCOMPARE(QDir(db.folder() + "/Data").entryList(QDir::Files), QStringList{"Status.db"});
        // The file it replaced, with the change its log held, is the snapshot taken first.
        QCOMPARE(BackupNames(data::BackupsFolder()),
                 QStringList{QFileInfo(result.file).fileName()});
        QVERIFY(result.file.endsWith("-restore.db"));
        // NEW stood only in the log before the restore. Finding it here shows that the safety
        // snapshot was made from the database with its log, not by copying the main file alone.
        QCOMPARE(Classes(result.file), (QStringList{"NEW", "OLD"}));
        // The program reads the new file at once, and its statements keep working.
        auto rows = data::RunQuery("select * from class_Form", {}, status);
        QVERIFY2(rows, qPrintable(status));
        QCOMPARE(rows->RecordCount(), 1);
        // A write after the restore must land in the new file. A connection kept from before would
        // still refer to the file that was replaced.
        data::RunQuery("insert into class_Form values ('C3', '三班', '', '')", {}, status);
        QVERIFY2(!data::IsFailure(status), qPrintable(status));
        QCOMPARE(Classes(db.file()), (QStringList{"C3", "OLD"}));
    }

    // The question comes between the one check of the chosen file and the replacing: it sees
    // that check's counts and the file's own date; answered no, nothing is changed or left.
    void theQuestionSeesTheCheckAndANoChangesNothing() {
        // The callback records what it is shown and answers no. NEW is added after the chosen file
        // was made, so a restore that went ahead would lose it.
        fixture::TempDatabase db;
        FillSchool(db, "OLD", 500);
        const QString chosen = db.folder() + "/chosen.db";
        QVERIFY(data::SnapshotDatabase(chosen).ok());
        db.Exec("insert into class_Form values ('NEW', '新班', '', '')");
        const QDateTime chosenDate = QFileInfo(chosen).lastModified();
        const QByteArray before = Bytes(db.file());
        // Lists the folder as it was, log files included, so the comparison afterwards finds
        // anything left over as well as anything removed.
        const QStringList beside = QDir(db.folder() + "/Data").entryList(QDir::Files);

        QList<data::BackupResult> asked;
        const data::BackupResult result =
            data::RestoreDatabase(chosen, [&](const data::BackupResult& check) {
                asked << check;
                return false;
            });
        QCOMPARE(result.problem, BackupProblem::Declined);
        QCOMPARE(asked.size(), 1);
        QVERIFY(asked.first().ok());
        QCOMPARE(asked.first().counts, (data::RecordCounts{1, 0, 500, 0}));
        QCOMPARE(asked.first().modified, chosenDate);
        QCOMPARE(Bytes(db.file()), before);
        QCOMPARE(Classes(db.file()), (QStringList{"NEW", "OLD"}));
        QCOMPARE(BackupNames(data::BackupsFolder()), QStringList());
        QCOMPARE(QDir(db.folder() + "/Data").entryList(QDir::Files), beside);

        // A file that fails the check is refused without a question.
        const QString bad = db.folder() + "/bad.db";
        // This callback answers yes. An empty list afterwards therefore shows that the check
        // refused the file before the question, not that the answer stopped it.
        WriteBytes(bad, "not a database at all");
        asked.clear();
        QCOMPARE(data::RestoreDatabase(bad,
                                       [&](const data::BackupResult& check) {
                                           asked << check;
                                           return true;
                                       })
                     .problem,
                 BackupProblem::NotADatabase);
        QVERIFY(asked.isEmpty());
    }

    // What was checked is what goes in: the chosen file replaced while the question stands
    // (by another program, or a copy still being written) does not reach the database.
    void theCheckedBytesAreTheOnesRestored() {
        // The callback runs after the check and before the replacing, and overwrites the chosen
        // file at just that point. A restore that read the path a second time would meet text
        // where the database was.
        fixture::TempDatabase db;
        FillSchool(db, "OLD", 500);
        const QString chosen = db.folder() + "/chosen.db";
        QVERIFY(data::SnapshotDatabase(chosen).ok());
        // Renames the live class, so that OLD can only come from the chosen file as it was when it
        // was checked.
        db.Exec("update class_Form set class_NO='NEW'");
        const data::BackupResult result =
            data::RestoreDatabase(chosen, [&](const data::BackupResult&) {
                WriteBytes(chosen, "not a database at all");
                return true;
            });
        QVERIFY2(result.ok(), qPrintable(result.detail));
        QCOMPARE(result.counts, (data::RecordCounts{1, 0, 500, 0}));
        QCOMPARE(Classes(db.file()), QStringList{"OLD"});
        QCOMPARE(data::CheckDatabase().problem, BackupProblem::None);
    }

    // The restored database is built with its indexes made after its rows: it ends with every
    // index of the program's schema, the planner's figures the schema gives, in WAL mode and
    // whole, as a database the program made.
    void aRestoredDatabaseHasTheProgramsIndexesAndFigures() {
        // The indexes and planner figures are taken from the new database before anything is
        // restored, and serve as the pattern for the restored one. The SQL of each index is
        // compared too, not just its name.
        fixture::TempDatabase db;
        FillSchool(db, "OLD", 500);
        const QString indexes =
            "select name, tbl_name, sql from sqlite_master where type = 'index' order by name";
        const QString figures = "select tbl, idx, stat from sqlite_stat1 order by tbl, idx";
        const QList<QStringList> madeIndexes = Rows(db.file(), indexes);
        const QList<QStringList> madeFigures = Rows(db.file(), figures);
        // Guards against comparing two empty lists, which would pass without showing anything.
        QVERIFY(madeIndexes.size() > 10);
        const QString chosen = db.folder() + "/chosen.db";
        QVERIFY(data::SnapshotDatabase(chosen).ok());
        // The chosen file's own figures are not the program's.
        Exec(chosen, "update sqlite_stat1 set stat = '1 1'");

        const data::BackupResult result = data::RestoreDatabase(chosen);
        QVERIFY2(result.ok(), qPrintable(result.detail));
        QCOMPARE(Rows(db.file(), indexes), madeIndexes);
        QCOMPARE(Rows(db.file(), figures), madeFigures);
        QCOMPARE(Value(db.file(), "pragma journal_mode"), "wal");
        QCOMPARE(Value(db.file(), "pragma integrity_check"), "ok");
        QCOMPARE(Value(db.file(), "select count(*) from score_Form where score_Cla = 'OLD'"),
                 "500");
    }

    // A file's own triggers, views and tables never become the database's: the restored one
    // is made from the program's schema, holds the file's records, and works as the program's.
    void aRestoreBuildsTheProgramsOwnSchema_data() {
        // tamper holds the statements run on the chosen file, one each; leftOut holds the findings
        // the restore must report. Only what the file has of its own is reported.
        QTest::addColumn<QStringList>("tamper");
        QTest::addColumn<Findings>("leftOut");
        QTest::newRow("a trigger that removes every student added")
            << QStringList{"create trigger lose after insert on student_Form begin delete from "
                           "student_Form where rowid=new.rowid; end"}
            << Findings{Foreign("trigger", "lose", "student_Form")};
        QTest::newRow("a trigger that wipes the scores")
            << QStringList{"create trigger wipe after insert on student_Form begin delete from "
                           "score_Form; end"}
            << Findings{Foreign("trigger", "wipe", "student_Form")};
        // Has the name of one of the program's triggers but another body, so it is reported as
        // altered, not as foreign. A check by name alone would let it through.
        QTest::newRow("a history trigger that records nothing")
            << QStringList{"drop trigger student_Form_history_insert",
                           "create trigger student_Form_history_insert after insert on "
                           "student_Form begin select 1; end"}
            << Findings{{SchemaFinding::Kind::Altered, "trigger", "student_Form_history_insert",
                         "student_Form"}};
        // Objects that are merely missing give no finding: there is nothing to leave out, and the
        // new database gets them from the program's schema anyway.
        QTest::newRow("no history triggers")
            << QStringList{"drop trigger student_Form_history_insert",
                           "drop trigger score_Form_history_delete"}
            << Findings{};
        QTest::newRow("no tally") << QStringList{"drop table tally_Form"} << Findings{};
        QTest::newRow("a table and a view of its own")
            << QStringList{"create table notes (x)", "insert into notes values ('kept')",
                           "create view everything as select * from class_Form"}
            << Findings{Foreign("table", "notes", "notes"),
                        Foreign("view", "everything", "everything")};
        QTest::newRow("an index of its own")
            << QStringList{"create index mine on score_Form (score_Val, score_Stu)"}
            << Findings{Foreign("index", "mine", "score_Form")};
        QTest::newRow("a view of its own")
            << QStringList{"create view everything as select * from class_Form"}
            << Findings{Foreign("view", "everything", "everything")};
        // The columns have the right names in the right order, so the file is accepted, unlike the
        // swapped ones in the test of bad files. The table itself is still made anew from the
        // program's schema.
        QTest::newRow("a table of the program's made otherwise")
            << QStringList{"drop table course_Form",
                           "create table course_Form (course_Name TEXT, course_Rem TEXT)",
                           "insert into course_Form values ('语文', '')"}
            << Findings{};
        QTest::newRow("a version of another program's")
            << QStringList{"PRAGMA user_version = 7", "PRAGMA application_id = 12345"}
            << Findings{};
        // A marker, not SQL: the test appends the zeros to the file itself. The rows stay
        // readable, and the size check afterwards shows that the tail was not copied along.
        QTest::newRow("16 MB of zeros after the last page") << QStringList{"zeros"} << Findings{};
        // Breaks the chain of hashes at entry 2. The restore must carry the break over and not
        // cover it by working out the hashes again.
        QTest::newRow("a change of its history altered")
            << QStringList{"update history_Form set history_User='校长' where history_No=2"}
            << Findings{};
    }
    void aRestoreBuildsTheProgramsOwnSchema() {
        QFETCH(QStringList, tamper);
        QFETCH(Findings, leftOut);
        fixture::TempDatabase db;
        FillSchool(db, "C1", 1000);
        const QString chosen = db.folder() + "/chosen.db";
        QVERIFY(data::SnapshotDatabase(chosen).ok());
        // Taken before the tampering, so the size limit below is that of an honest snapshot even
        // when zeros are appended.
        const qint64 wholeSize = QFileInfo(chosen).size();
        for (const QString& sql : tamper) {
            if (sql != "zeros") {
                Exec(chosen, sql);
                continue;
            }
            QFile file(chosen);
            QVERIFY(file.open(QIODevice::Append));
            QCOMPARE(file.write(QByteArray(16 << 20, '\0')), qint64(16 << 20));
        }
        // Empties the scores of the live database, so the 1000 counted after the restore can only
        // come from the chosen file.
        db.Exec("delete from score_Form");
        // The state of the chosen file's history before the restore: its number of entries and
        // where its chain breaks. The restored history is measured against it.
        data::HistoryChain chosenChain;
        QString error;
        QVERIFY2(data::CheckFileHistory(chosen, chosenChain, error), qPrintable(error));
        // The operator is set for the whole process. The restore writes this name into its entry,
        // which the history check below looks for.
        data::CurrentOperator() = "clerk";

        const data::BackupResult result = data::RestoreDatabase(chosen);
        QVERIFY2(result.ok(), qPrintable(result.detail));
        QCOMPARE(result.findings, leftOut);
        QCOMPARE(QDir(db.folder() + "/Data").entryList(QDir::Files), QStringList{"Status.db"});
        QCOMPARE(SchemaOf(db.file()), Findings{});
        QVERIFY(Alone(db.file()));
        QCOMPARE(Value(db.file(), "PRAGMA user_version"), "0");
        QCOMPARE(result.counts, (data::RecordCounts{1, 0, 1000, 0}));
        // Allows four pages of 4096 bytes, 16384 in all, over the clean snapshot, for the
        // restore's own entry and small differences in layout. The 16 MB tail would go far past
        // that.
        QVERIFY(QFileInfo(db.file()).size() <= wholeSize + 4096 * 4);

        // An add through the program is stored, takes nothing else away, is counted and is in
        // the history.
        QString status;
        data::RunQuery(
            "insert into student_Form values ('S1', '张三', '男', '1990-01-01', 'C1', "
            "'', '2005-09-01', '', '')",
            {}, status);
        QVERIFY2(!data::IsFailure(status), qPrintable(status));
        QCOMPARE(Value(db.file(), "select count(*) from student_Form"), "1");
        QCOMPARE(Value(db.file(), "select count(*) from score_Form"), "1000");
        // Ordered by table name the tally reads prize_Stud 0, score_Form 1000, student_Form 1, so
        // the student just added has been counted by the trigger of the rebuilt schema.
        QCOMPARE(Value(db.file(),
                       "select group_concat(row_Count) from (select row_Count from "
                       "tally_Form order by table_Name)"),
                 "0,1000,1");
        QCOMPARE(Value(db.file(), "select count(*) from history_Form where history_Key='S1'"), "1");
        QCOMPARE(Value(db.file(), "PRAGMA integrity_check"), "ok");
        // The restore is one entry of the history, by its operator, after the file's own
        // history with its chain as the file held it: an alteration there is still evident.
        QCOMPARE(
            Rows(db.file(),
                 "select history_Table, history_Key, history_User, history_New "
                 "from history_Form where history_No = (select max(history_No) "
                 "from history_Form where history_Table <> 'student_Form')"),
            (QList<QStringList>{
                {"restore", QFileInfo(chosen).absoluteFilePath(), "clerk",
                 QStringLiteral(R"({"classes":1,"modified":"%1","prizes":0,"scores":1000,)"
                                R"("students":0})")
                     .arg(QFileInfo(chosen).lastModified().toString("yyyy-MM-dd HH:mm:ss"))}}));
        // Two entries more than the chosen file had. A break at entry 2 must still be reported at
        // 2, and a whole chain still gives 0 with the new entries joined to it.
        data::HistoryChain restoredChain;
        QVERIFY2(data::CheckDatabaseHistory(restoredChain, error), qPrintable(error));
        QCOMPARE(restoredChain.brokenAt, chosenChain.brokenAt);
        QCOMPARE(restoredChain.entries, chosenChain.entries + 2);  // the restore, the add
        QCOMPARE(chosenChain.brokenAt, tamper.first().contains("history_No=2") ? 2 : 0);
        // The chosen file is as it was: whatever it held of its own is still there.
        const Findings kept = SchemaOf(chosen);
        // Looked for one by one with contains, because the chosen file may also have findings that
        // are not left out of the restore.
        for (const SchemaFinding& finding : leftOut) QVERIFY(kept.contains(finding));
    }

    // A file that holds the program's schema and nothing besides is restored to the very
    // database a build of it makes: what the program works out from the rows (the tally's
    // counts, the planner's figures, the find's keys) is worked out again, whatever the file
    // held there, and its history goes on with the restore.
    void aFileOfTheProgramsSchemaAloneIsRestoredAsItsBuildWouldBe_data() {
        // One extra statement that spoils the find's keys in the chosen file; the first row has
        // none. These keys are derived from the students, so each row must end in the same
        // database.
        QTest::addColumn<QString>("keys");
        const QString first = "where rowid = (select min(rowid) from find_Form)";
        QTest::newRow("the find's keys as they were") << QString();
        QTest::newRow("a student's keys given to another")
            << "update find_Form set find_Stu = 'S1' where find_Stu = 'S2'";
        QTest::newRow("a student's keys lost") << "delete from find_Form where find_Stu = 'S3'";
        QTest::newRow("a key of no student") << "insert into find_Form values ('S9', 'zzz', 1)";
        QTest::newRow("a student waiting for its keys")
            << "insert into find_Form (find_Stu) values ('S2')";
        // Turns 1 into 2 and 2 into 1. No whole number is its own result, as r = 3 - r needs 1.5,
        // so the row does change whatever stood there.
        QTest::newRow("a key's place changed")
            << "update find_Form set find_Rank = 3 - find_Rank " + first;
        // Adds 2 to the power of 32, which leaves the lower 32 bits as they were. A comparison
        // that cut the value down to an int would take it for unchanged.
        QTest::newRow("a key's place past 32 bits")
            << "update find_Form set find_Rank = find_Rank + 4294967296 " + first;
        // The same bytes under another storage type. SQLite doesn't hold a blob equal to a text,
        // so a key kept like this would no longer be found; the typeof check further down looks
        // for it.
        QTest::newRow("a key kept as bytes")
            << "update find_Form set find_Key = cast(find_Key as blob) " + first;
    }
    void aFileOfTheProgramsSchemaAloneIsRestoredAsItsBuildWouldBe() {
        // Two files with the same records take different ways into the database: one holds the
        // program's schema alone, the other has a view added and is built anew. Both results must
        // be equal, down to the row numbers.
        QFETCH(QString, keys);
        fixture::TempDatabase db;
        FillSchool(db, "C1", 300);
        for (const char* student : {"('S1', '张三', '男', '1990-01-01', 'C1', '', '', '', '')",
                                    "('S2', '欧阳娜娜', '女', '1991-02-03', 'C1', '', '', '', '')",
                                    "('S3', 'Li Lei', '男', '1990-05-06', 'C1', '', '', '', '')"})
            db.Exec(QString("insert into student_Form values %1").arg(student));
        // The keys are padded, so comparing them as text is comparing numbers: of 300 scores the
        // 50 after B0000250 go. The deletes also add to the history and leave the tally at 250.
        db.Exec("delete from score_Form where score_NO > 'B0000250'");
        const QString chosen = db.folder() + "/chosen.db";
        QVERIFY(data::SnapshotDatabase(chosen).ok());
        // Spoils only what is worked out from the rows: a wrong count in the tally, a tally row
        // for no table, false planner figures, and the find's keys. The records themselves stay
        // right, so a true restore has all it needs.
        for (const QString& sql : {QString("update tally_Form set row_Count = 7"),
                                   QString("insert into tally_Form values ('LOG', 1)"),
                                   QString("update sqlite_stat1 set stat = '1 1'"), keys})
            if (!sql.isEmpty()) Exec(chosen, sql);
        // Makes sure that altered rows don't count as an altered schema; otherwise both files
        // would be built anew and nothing would be compared.
        QVERIFY(Alone(chosen));
        // The same file with a view of its own besides is built anew.
        const QString withView = db.folder() + "/with-view.db";
        QVERIFY(QFile::copy(chosen, withView));
        Exec(withView, "create view mine as select 1");
        QVERIFY(!Alone(withView));

        QStringList restored;
        // The second restore replaces the outcome of the first. Its history comes from its own
        // file, so the first restore leaves no entry in it, and the two results can be compared.
        for (const QString& file : {chosen, withView}) {
            const data::BackupResult result = data::RestoreDatabase(file);
            QVERIFY2(result.ok(), qPrintable(result.detail));
            QCOMPARE(result.counts, (data::RecordCounts{1, 3, 250, 0}));
            QVERIFY(Alone(db.file()));
            QCOMPARE(Value(db.file(), "PRAGMA integrity_check"), "ok");
            QCOMPARE(Value(db.file(), "pragma journal_mode"), "wal");
            QCOMPARE(QFile::permissions(db.file()) & 0x0077, QFileDevice::Permissions());
            QCOMPARE(QDir(db.folder() + "/Data").entryList(QDir::Files), QStringList{"Status.db"});
            data::HistoryChain chain;
            QString error;
            QVERIFY2(data::CheckDatabaseHistory(chain, error), qPrintable(error));
            QCOMPARE(chain.brokenAt, 0);
            QCOMPARE(Rows(db.file(), "select table_Name, row_Count from tally_Form order by rowid"),
                     (QList<QStringList>{
                         {"student_Form", "3"}, {"score_Form", "250"}, {"prize_Stud", "0"}}));
            QCOMPARE(Value(db.file(), "select group_concat(distinct find_Stu) from find_Form"),
                     "S1,S2,S3");
            QCOMPARE(Value(db.file(),
                           "select count(*) from find_Form where typeof(find_Stu) <> 'text' or "
                           "typeof(find_Key) <> 'text' or typeof(find_Rank) <> 'integer'"),
                     "0");
            // The figure is the one the schema gives, not one measured on the 250 scores held
            // here, and the false '1 1' is gone.
            QCOMPARE(
                Value(db.file(), "select stat from sqlite_stat1 where idx = 'score_Form_score_NO'"),
                "1000000 1");
            // The first round keeps its contents as the pattern and the second is compared with
            // it. The path in the restore's entry would differ by nature, so it is replaced by the
            // same words in both.
            QStringList contents = Contents(db.file());
            // Each restore's entry names the file it restored.
            contents.replaceInStrings(QFileInfo(file).absoluteFilePath(), "the chosen file");
            if (restored.isEmpty()) {
                restored = contents;
                continue;
            }
            QCOMPARE(contents, restored);
        }
    }

    // Opening a file puts back what the program's schema lacks there, and leaves what is not
    // the program's in place, to be told.
    void theProgramsObjectsArePutBackWhenTheFileIsOpened() {
        fixture::TempDatabase db;
        FillSchool(db, "C1", 300);
        // Its history triggers and indexes go with the table's new name, and cannot stand on
        // the view: the rest is put back all the same.
        db.Exec("alter table prize_Stud rename to prize_Real");
        db.Exec("create view prize_Stud as select * from prize_Real");
        db.Exec("drop trigger student_Form_history_insert");
        db.Exec("drop trigger score_Form_tally_delete");
        db.Exec("drop index score_Form_score_Stu");
        db.Exec("drop table tally_Form");
        db.Exec("drop trigger class_Form_history_delete");
        // A trigger with the program's name that records nothing. Making only the missing objects
        // would leave it in place; the history check below needs the real one.
        db.Exec(
            "create trigger class_Form_history_delete after delete on class_Form begin select "
            "1; end");
        db.Exec("create trigger mine after insert on course_Form begin select 1; end");
        db.Exec("create view classes as select class_NO from class_Form");

        QString status;
        // The program's first statement after the damage. The add and the two deletes that follow
        // leave their marks in history and tally only if the triggers were put back before they
        // ran.
        data::RunQuery(
            "insert into student_Form values ('S1', '张三', '男', '1990-01-01', 'C1', "
            "'', '2005-09-01', '', '')",
            {}, status);
        QVERIFY2(!data::IsFailure(status), qPrintable(status));
        data::RunQuery("delete from class_Form where class_NO='C1'", {}, status);
        data::RunQuery("delete from score_Form where score_NO='B0000001'", {}, status);
        QVERIFY2(!data::IsFailure(status), qPrintable(status));
        // What stays is what cannot be put back while a view stands in the table's place.
        const auto moved = [](const char* type, const char* name) {
            return SchemaFinding{SchemaFinding::Kind::Altered, type, name, "prize_Real"};
        };
        const Findings foreign{{SchemaFinding::Kind::NotATable, "view", "prize_Stud", "prize_Stud"},
                               moved("index", "prize_Stud_prize_No"),
                               moved("index", "prize_Stud_prize_Stu"),
                               moved("trigger", "prize_Stud_tally_insert"),
                               moved("trigger", "prize_Stud_tally_delete"),
                               moved("trigger", "prize_Stud_history_delete"),
                               moved("trigger", "prize_Stud_history_insert"),
                               Foreign("table", "prize_Real", "prize_Real"),
                               Foreign("trigger", "mine", "course_Form"),
                               Foreign("view", "classes", "classes")};
        // The lists are compared in order as well as content, so a finding reported in another
        // place also fails.
        QCOMPARE(SchemaOf(db.file()), foreign);
        QCOMPARE(db.Value("select count(*) from history_Form where history_Table='student_Form'"),
                 "1");
        QCOMPARE(db.Value("select count(*) from history_Form where history_Table='class_Form' and "
                          "history_New is null"),
                 "1");
        // The tally table had been dropped, so its rows were counted anew from the 300 scores; the
        // one delete through the program then brings the count to 299.
        QCOMPARE(db.Value("select row_Count from tally_Form where table_Name='score_Form'"), "299");
        QCOMPARE(db.Value("select row_Count from tally_Form where table_Name='student_Form'"), "1");
        Findings told;
        QString error;
        // The program's own report of what it could not put back must match what plain SQLite
        // access found in the file.
        QVERIFY2(data::UnrepairedSchemaOfDatabase(told, error), qPrintable(error));
        QCOMPARE(told, foreign);
    }

    void aDamagedDatabaseCanStillBeReplaced() {
        // The live file and the chosen one hold the same school; only the live one is then
        // spoiled. The restore can't insist on a sound database to start from, since a damaged one
        // is just when it is needed.
        fixture::TempDatabase db;
        FillSchool(db, "GOOD", 3000);
        const QString chosen = db.folder() + "/chosen.db";
        QVERIFY(data::SnapshotDatabase(chosen).ok());
        QByteArray broken = Bytes(db.file());
        // The same two blocks, bytes 12288 to 20479, as in the damaged file above; the check after
        // it makes sure that SQLite really notices.
        for (qsizetype i = 4096 * 3; i < 4096 * 5; ++i) broken[i] = char(0x5a);
        WriteBytes(db.file(), broken);
        QVERIFY(Value(db.file(), "PRAGMA integrity_check") != "ok");

        const data::BackupResult result = data::RestoreDatabase(chosen);
        QVERIFY2(result.ok(), qPrintable(result.detail));
        QCOMPARE(Value(db.file(), "PRAGMA integrity_check"), "ok");
        QCOMPARE(Classes(db.file()), QStringList{"GOOD"});
        // The damaged file is kept as it was found.
        QVERIFY(QFile::exists(result.file));
        // A copy that still fails the check shows that the old file was kept byte damage and all,
        // not rebuilt on the way.
        QVERIFY(Value(result.file, "PRAGMA integrity_check") != "ok");
    }

    void aRestoreKilledAnywhereLeavesTheOldFileOrTheNewOneWhole() {
        // The two states differ in everything that is checked: the chosen file has class NEW and
        // 800 scores, the live one OLD and 4000, with one more row in its log. A mixture of them
        // therefore can't pass for either.
        QTemporaryDir home;
        fixture::TempDatabase db;
        FillSchool(db, "NEW", 800);
        const QString chosen = home.path() + "/chosen.db";
        QVERIFY(data::SnapshotDatabase(chosen).ok());
        db.Exec("delete from class_Form");
        db.Exec("delete from score_Form");
        FillSchool(db, "OLD", 4000);
        const QByteArray oldBytes = Bytes(db.file());

        const QString dir = home.path() + "/school";
        const QString file = dir + "/Data/Status.db";
        const QStringList args{"restore", "--from", chosen, "--data-dir", dir, "--yes"};
        // Each round starts from the old file with one change still in its write-ahead log (a
        // row of the program's own tally, which no trigger watches): killed early, that change
        // must be there; restored, nothing of the log may be.
        auto prepare = [&] {
            // Removing the folder also removes the last round's backups. The wait for a safety
            // snapshot further down relies on this, as an older one would end it at once.
            QDir(dir).removeRecursively();
            QDir().mkpath(dir + "/Data");
            WriteBytes(file, oldBytes);
            sqlite3* raw = nullptr;
            sqlite3_open(QFile::encodeName(file).constData(), &raw);
            // SQLite normally empties the log into the file when the last connection closes.
            // Turned off here, so that the inserted row stays in the log, as it does after a
            // program stops without closing.
            sqlite3_db_config(raw, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
            sqlite3_exec(raw, "insert into tally_Form values ('LOG', 1)", nullptr, nullptr,
                         nullptr);
            sqlite3_close(raw);
        };
        prepare();
        QVERIFY(QFileInfo(file + "-wal").size() > 0);
        QElapsedTimer clock;
        clock.start();
        // One run to the end, both to see that the command works and to learn how long it takes.
        // Its time sets the range of the random kills.
        const fixture::ToolRun whole = fixture::Admin(args, home.path());
        QVERIFY2(whole.exitCode == 0, qPrintable(whole.output));
        // In microseconds, at least 1000, so the range for the random delay is never empty or too
        // narrow to matter.
        const qint64 span = std::max<qint64>(clock.nsecsElapsed() / 1000, 1000);

        int oldOnes = 0;
        int newOnes = 0;
        int afterSnapshot = 0;  // old ones killed once the old file's snapshot stood
        // Half the rounds kill anywhere in the run; the other half wait for the old file's
        // snapshot to appear and kill within the next two milliseconds, where the old file's
        // log is emptied and removed and the new file takes the name.
        const QString snapshots = dir + "/Data/Backups";
        for (int round = 0; round < 60; ++round) {
            prepare();
            QProcess admin;
            admin.setProcessEnvironment(fixture::ToolEnvironment(home.path()));
            admin.start(QStringLiteral(QUILLON_ADMIN), args);
            QVERIFY(admin.waitForStarted());
            if (round % 2 == 0) {
                // Up to one and a half times the measured run, so some kills fall near the end or
                // after it, and slower rounds are still covered.
                QThread::usleep(QRandomGenerator::global()->bounded(span * 3 / 2));
            } else {
                QElapsedTimer waited;
                waited.start();
                // Looks every 50 microseconds for the safety snapshot, for 30 seconds at most, so
                // that a restore that never makes one doesn't hang the test.
                while (QDir(snapshots).entryList({"*-restore.db"}).isEmpty() &&
                       waited.elapsed() < 30000)
                    QThread::usleep(50);
                QThread::usleep(QRandomGenerator::global()->bounded(2000));
            }
            ::kill(static_cast<pid_t>(admin.processId()), SIGKILL);
            admin.waitForFinished();

            // The first opening after the kill, in which SQLite takes up whatever log was left, as
            // the program would on its next start.
            QCOMPARE(Value(file, "PRAGMA integrity_check"), "ok");
            const QStringList classes = Classes(file);
            const int scores = Value(file, "select count(*) from score_Form").toInt();
            const QString logged = Value(file,
                                         "select count(*) from tally_Form where "
                                         "table_Name='LOG'");
            // For the new file the row from the log must be missing: if it were there, the old
            // file's log would have been applied to the new one. For the old file it must be
            // present, or the restore would have lost a committed change.
            if (classes == QStringList{"NEW"}) {
                QCOMPARE(scores, 800);
                QCOMPARE(logged, "0");
                ++newOnes;
            } else {
                QCOMPARE(classes, QStringList{"OLD"});
                QCOMPARE(scores, 4000);
                QCOMPARE(logged, "1");
                ++oldOnes;
                if (!QDir(dir + "/Data/Backups").entryList({"*-restore.db"}).isEmpty())
                    ++afterSnapshot;
            }
        }
        // Reported but not checked, because how many kills fall on each side depends on the speed
        // of the machine.
        qInfo("killed restores: %d left the old file (%d after its snapshot), %d the new one",
              oldOnes, afterSnapshot, newOnes);
    }

    void theDailySnapshotIsTakenOnceADayAndTheNewest14Kept() {
        fixture::TempDatabase db;
        // A snapshot of the other kind, taken before a restore. It must neither count among the 14
        // daily ones nor be removed with them.
        const data::BackupResult before = data::SnapshotBeforeChange("restore");
        QVERIFY(before.ok());
        const QDateTime first(QDate(2026, 3, 1), QTime(7, 30, 5));
        QStringList expected;
        // Sixteen days with one snapshot each, two more than are kept. The moment is passed in, so
        // the test doesn't depend on the clock.
        for (int day = 0; day < 16; ++day) {
            const QDateTime morning = first.addDays(day);
            const data::BackupResult taken = data::TakeDailySnapshot(morning);
            QVERIFY2(taken.ok(), qPrintable(taken.detail));
            QCOMPARE(QFileInfo(taken.file).fileName(),
                     morning.toString("'Status-'yyyyMMdd-HHmmss'.db'"));
            expected << QFileInfo(taken.file).fileName();
            // The second sign-in of the day takes none.
            const data::BackupResult again = data::TakeDailySnapshot(morning.addSecs(3 * 3600));
            QVERIFY(again.ok());
            QVERIFY(again.file.isEmpty());
        }
        // Drops the two oldest of the 16 names, which leaves 14, and adds the snapshot taken
        // before the change: 15 files in all.
        expected = expected.mid(2);
        expected << QFileInfo(before.file).fileName();
        // BackupNames sorts by name, and the place of the added name among the others isn't known
        // here.
        expected.sort();
        QCOMPARE(BackupNames(data::BackupsFolder()), expected);
        QCOMPARE(QFile::permissions(data::BackupsFolder()) & 0x0077, QFileDevice::Permissions());
        for (const QString& name : expected)
            QCOMPARE(QFile::permissions(data::BackupsFolder() + "/" + name) & 0x0077,
                     QFileDevice::Permissions());
    }

    void theAdminCommands_data() {
        // Words with an at sign stand for files that the test makes and fills in. The good file
        // holds class C1 and the live database C2, so the classes column tells whether a restore
        // took place. Exit code 1 means refused or not in order, and 2 a wrong command line.
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QStringList>("classes");  // in the database afterwards
        QTest::addColumn<QString>("said");
        QTest::newRow("backup to a file") << QStringList{"backup", "--to", "@out"} << QByteArray()
                                          << 0 << QStringList{"C2"} << "班级 1，学生 0";
        QTest::newRow("backup into the backups folder")
            << QStringList{"backup"} << QByteArray() << 0 << QStringList{"C2"} << "/Data/Backups/";
        QTest::newRow("verify the database") << QStringList{"verify"} << QByteArray() << 0
                                             << QStringList{"C2"} << "：检查通过（班级 1";
        QTest::newRow("verify a file") << QStringList{"verify", "@good"} << QByteArray() << 0
                                       << QStringList{"C2"} << "成绩 20";
        QTest::newRow("verify a bad file") << QStringList{"verify", "@bad"} << QByteArray() << 1
                                           << QStringList{"C2"} << "文件不是数据库";
        QTest::newRow("verify a file with a trigger of its own")
            << QStringList{"verify", "@foreign"} << QByteArray() << 1 << QStringList{"C2"}
            << "  数据表 student_Form 上的触发器 lose 不是程序建立的\n";
        // Passes with 0 although a trigger is missing, since opening the file puts it back, as the
        // message says. A foreign trigger, in the row before, stays in the file and so makes
        // verify end with 1.
        QTest::newRow("verify a file without the history of a table")
            << QStringList{"verify", "@unrecorded"} << QByteArray() << 0 << QStringList{"C2"}
            << "：检查通过（班级 1，学生 0，成绩 20，奖惩 0）\n  缺少触发器 "
               "score_Form_history_insert（程序打开这个文件时会补上）\n";
        QTest::newRow("verify a file whose history was altered")
            << QStringList{"verify", "@altered"} << QByteArray() << 1 << QStringList{"C2"}
            << "变更记录在程序之外被改动过：22 条变更的记录链从第 1 条（";
        // The same file that verify rejects can be restored with 0: its records are taken over,
        // and its trigger is left out and named.
        QTest::newRow("restore of a file with a trigger of its own")
            << QStringList{"restore", "--from", "@foreign", "--yes"} << QByteArray() << 0
            << QStringList{"C1"}
            << "恢复后的数据库里没有这些对象（文件里仍然保留）：\n  数据表 student_Form 上的"
               "触发器 lose 不是程序建立的\n";
        QTest::newRow("restore with --yes") << QStringList{"restore", "--from", "@good", "--yes"}
                                            << QByteArray() << 0 << QStringList{"C1"} << "已恢复";
        QTest::newRow("restore answered yes")
            << QStringList{"restore", "--from", "@good"} << QByteArray("y\n") << 0
            << QStringList{"C1"} << "班级 1，学生 0，成绩 20";
        QTest::newRow("restore answered no")
            << QStringList{"restore", "--from", "@good"} << QByteArray("n\n") << 1
            << QStringList{"C2"} << "什么也没有更改";
        QTest::newRow("restore of a bad file")
            << QStringList{"restore", "--from", "@bad", "--yes"} << QByteArray() << 1
            << QStringList{"C2"} << "文件不是数据库";
        QTest::newRow("restore without --from") << QStringList{"restore", "--yes"} << QByteArray()
                                                << 2 << QStringList{"C2"} << "--from";
        QTest::newRow("backup with an unknown option")
            << QStringList{"backup", "--from", "@good"} << QByteArray() << 2 << QStringList{"C2"}
            << "--from";
        QTest::newRow("verify of two files") << QStringList{"verify", "@good", "@bad"}
                                             << QByteArray() << 2 << QStringList{"C2"} << "@bad";
    }
    void theAdminCommands() {
        QFETCH(QStringList, args);
        QFETCH(QByteArray, input);
        QFETCH(int, exitCode);
        QFETCH(QStringList, classes);
        QFETCH(QString, said);
        QTemporaryDir home;
        fixture::TempDatabase db;
        FillSchool(db, "C1", 20);
        const QString good = home.path() + "/good.db";
        QVERIFY(data::SnapshotDatabase(good).ok());
        // Renamed after the good snapshot and before any command runs, which makes the live
        // database C2.
        db.Exec("update class_Form set class_NO='C2'");
        const QString bad = home.path() + "/bad.db";
        WriteBytes(bad, "not a database at all");
        const QString foreign = home.path() + "/foreign.db";
        QVERIFY(QFile::copy(good, foreign));
        Exec(foreign,
             "create trigger lose after insert on student_Form begin delete from student_Form "
             "where rowid=new.rowid; end");
        const QString unrecorded = home.path() + "/unrecorded.db";
        QVERIFY(QFile::copy(good, unrecorded));
        Exec(unrecorded, "drop trigger score_Form_history_insert");
        const QString altered = home.path() + "/altered.db";
        QVERIFY(QFile::copy(good, altered));
        // Changes the first entry of the history without its hash, so the chain is broken from the
        // start, as the expected message says.
        Exec(altered, "update history_Form set history_User='校长' where history_No=1");
        const QString out = home.path() + "/out.db";
        // The expected text of one row is the path of the bad file itself, which is known only
        // now.
        said.replace("@bad", bad);
        for (QString& arg : args)
            arg.replace("@good", good)
                .replace("@bad", bad)
                .replace("@out", out)
                .replace("@foreign", foreign)
                .replace("@unrecorded", unrecorded)
                .replace("@altered", altered);
        // Added last, behind the command and its own arguments, so that every row works on this
        // test's database.
        args << "--data-dir" << db.folder();

        const fixture::ToolRun run = fixture::Admin(args, home.path(), input);
        QVERIFY2(run.exitCode == exitCode, qPrintable(run.output));
        QVERIFY2(run.output.contains(said), qPrintable(run.output));
        QCOMPARE(Classes(db.file()), classes);
        // Only the backup to a named file has --to; the copy must hold the live class C2, not that
        // of the good file.
        if (args.contains("--to")) QCOMPARE(Classes(out), QStringList{"C2"});
    }
};

QTEST_GUILESS_MAIN(TestBackup)
#include "test_backup.moc"
