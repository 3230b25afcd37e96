#pragma once

// Snapshots of the database file and putting one back. The desktop program's menu and the
// admin tool both go through these functions, so a file refused by one is refused by the
// other for the same reason.

#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>

#include "data/history.h"
#include "data/schemacheck.h"

namespace data {

// What a file holds, in the operator's terms.
struct RecordCounts {
    qint64 classes = 0;   // class_Form
    qint64 students = 0;  // student_Form
    qint64 scores = 0;    // score_Form
    qint64 prizes = 0;    // prize_Stud: rewards and penalties given to students
    bool operator==(const RecordCounts&) const = default;
};

// Why a file cannot stand as the database, or why the work stopped.
enum class BackupProblem {
    None,
    Unreadable,     // no such file, or it cannot be read
    NotADatabase,   // not an SQLite file at all
    Damaged,        // truncated, or fails integrity_check
    MissingTable,   // one of the eight tables is not there (`table` names it)
    ColumnOrder,    // a table's columns are not the program's, in name or order (`table`)
    WrongPassword,  // its password gate does not open with DatabasePassword
    SameFile,       // the file chosen to restore is the database itself
    InUse,          // another connection (of this program or another one) holds the database
    Failed,         // the work itself failed (disk full, no permission): `detail` says why
    OnServer,       // the records are on a server (DatabaseServer), not in the file
    Declined,       // the restore's question was answered no: nothing was changed
};

struct BackupResult {
    BackupProblem problem = BackupProblem::None;
    QString table;        // the table concerned
    QString detail;       // the engine's or the system's own words
    int systemError = 0;  // for Failed: the system's error number (errno) when it refused
    QString file;         // the snapshot written (for a restore: the one of the file it replaced)
    RecordCounts counts;
    QDateTime modified;  // when the checked file was last written
    // What the checked file holds besides the program's schema, or lacks of it; for a
    // restore, what the chosen file held that the restored database does not take.
    QList<SchemaFinding> findings;
    bool ok() const { return problem == BackupProblem::None; }
};

// How many daily snapshots, and how many of each kind taken before a change, are kept.
inline constexpr int kSnapshotsKept = 14;

// <data folder>/Data/Backups, where the automatic snapshots go.
QString BackupsFolder();

// Removes what killed runs of the program left behind in the data folder and in Backups: a
// snapshot, a restore or a copy half-written under its working name (never a finished
// snapshot or any file the program does not name so), and only those last written before this
// process started. Also done before every snapshot and restore; the program's start calls it.
void RemoveLeftovers();

// Checks a file without changing it or leaving anything beside it, in this order: that it is
// a database and whole, integrity_check, the eight tables (tables, not views) with their
// columns in order, its password gate against `password`; then counts its records and lists
// in `findings` every object that differs from the program's schema.
BackupResult CheckDatabaseFile(const QString& file, const QString& password);

// The chain of the file's history (history.h), read without changing the file; a file whose
// history has no chain yet (made before it) has nothing to check: `chain` stays empty.
bool CheckFileHistory(const QString& file, HistoryChain& chain, QString& error);

// The same checks of the database itself (DatabaseFile()), read through an ordinary
// connection so that what its write-ahead log holds is counted too.
BackupResult CheckDatabase();

// The database's counts and when it was last written, without the checks: what the question
// before a restore shows beside the chosen file's.
BackupResult CountDatabase();

// Writes a snapshot of the database (DatabaseFile()) to `target` through the engine's online
// backup, so that a statement writing meanwhile leaves it consistent. The snapshot keeps the
// password gate of the database, is made owner-only, is complete in itself (no write-ahead
// log), and takes its name only once it has been checked as CheckDatabaseFile does. An
// existing file at `target` is replaced. Missing folders on the way are made owner-only; the
// mode of a folder that stands is left as it is. Another copy of the program snapshotting
// into the same folder finishes first.
BackupResult SnapshotDatabase(const QString& target);

// The snapshot of the first sign-in of a day: Backups/Status-YYYYMMDD-HHMMSS.db, unless one of
// that day is already there, or the records are on a server (then nothing is done and `file`
// stays empty). Keeps the newest kSnapshotsKept of them and removes older ones. Two desks
// signing in at once make one: the second waits for the first and then finds it.
BackupResult TakeDailySnapshot(const QDateTime& now = QDateTime::currentDateTime());

// A snapshot under the daily name, whether or not the day has one (the admin tool's backup);
// the same newest kSnapshotsKept are kept. Two taken in the same second, by this process or
// another, get names a second apart.
BackupResult SnapshotIntoBackups(const QDateTime& now = QDateTime::currentDateTime());

// The snapshot taken before a change replaces records (`reason` "restore", "import"):
// Backups/Status-YYYYMMDD-HHMMSS-<reason>.db. Keeps the newest kSnapshotsKept of that reason.
// It is not checked (a damaged database is kept as it was) and has no counts.
BackupResult SnapshotBeforeChange(const QString& reason);

// Asked in a restore once the chosen file has passed the checks, with what they found (its
// counts, `modified` the chosen file's own date, `findings`), before anything is replaced:
// whether to go on. Nothing is replaced when it says no (BackupProblem::Declined).
using RestoreQuestion = std::function<bool(const BackupResult& chosen)>;

// Replaces the database with one built from the program's own schema holding the rows of
// `file`, once a copy of `file` passes CheckDatabaseFile with DatabasePassword() (a file that
// is no database by its first bytes is refused uncopied; of the rest only the pages its header
// counts are copied) and `ask`, when given, says yes. The chosen file is checked in that copy
// alone, so what the question shows is what is restored, and a caller asks through `ask`
// rather than checking the file first. Nothing of the file's own schema is adopted:
// `findings` lists what it held that the restored database does not. Refused
// while a connection of this process is open (the idle one is closed first) or another process has
// the database open. The database is snapshotted first
// (`file` of the result); the copy is written beside it, synced and renamed over it, so that
// at any moment the name holds the old file or the new one, whole; the old file's
// write-ahead log is emptied and removed first, so none of it reaches the new one. `counts`
// are the restored file's.
BackupResult RestoreDatabase(const QString& file, const RestoreQuestion& ask = {});

}  // namespace data
