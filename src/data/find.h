// Finding a student by a part of the number, of the name or of the name's pinyin: the keys of
// every student's name (pinyin.h) kept in a table of the program's own, so that a keystroke
// reads one index range.
//
// The keys follow every write of the register by the engine's own triggers, whoever writes:
// on the file a trigger hands each new row to a function of this process, which writes its
// keys in the same statement; on a server, where no trigger can reach ICU, the trigger marks
// the student as waiting and this program writes the keys: at the end of a copy, and on first
// use of the find (FillFindKeys), for a database made before the table or rows written by a
// desk without it. A student removed takes its keys with it on both engines.
//
// The functions that name no database work on the current one (the façade, database.cpp);
// each has a twin that is given the database (StatementTarget), which the façade calls. The
// keys, their statements and their filling are find.cpp's, below the connections (the schema
// makes them as it opens a file); the lookups that take a connection, findstudents.cpp's.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

#include "data/failure.h"
#include "data/tables.h"

struct sqlite3;
struct pg_conn;

namespace data {

class ServerConnection;
struct StatementTarget;

// The file's indexes and triggers of the table (the table itself stands in schema.cpp's list).
QStringList FindStatements();
// The same on a server: indexes, the marking function and its trigger (the table before them:
// ServerTableStatement, pgschema.cpp).
QStringList ServerFindStatements();

// Gives a connection the function the file's trigger calls. Every connection of this process
// gets it when it opens; a connection without it cannot add a student.
void RegisterFindFunctions(sqlite3* db);

// Gives a database made before the table its table, indexes and triggers, every student marked
// as waiting for its keys; does nothing when the table stands. Safe from several desks at once.
// (With the other tables' upgrades: schema.cpp, pgschema.cpp.)
bool UpgradeToFind(sqlite3* db, FailureSink error);
bool UpgradeServerToFind(pg_conn* conn, QString& error);

// Makes the keys of the open file exactly those its trigger writes for its students, inside
// the caller's transaction: kept when they are, otherwise written again in the order the
// students were written (as the trigger writes them for each student a restore's build
// copies), the table's indexes made after the keys.
bool SetFindKeysFromStudents(sqlite3* db, FailureSink error);

// Writes the keys of every waiting student on `conn`, inside the caller's transaction.
bool FillServerFindKeys(pg_conn* conn, FailureSink error);

// Whether a statement writes the register, so that its transaction ends by writing the keys.
bool WritesStudents(const QByteArray& sql);
// Writes the keys of the students the running transaction of `server` wrote, just before it
// commits. A database whose role may not write them goes on without: the students then wait
// for the find (FillFindKeys), and the transaction is kept all the same. The server's
// Database puts both on its pool as the step before a commit (database.cpp): the pool below
// knows nothing of the find.
void WriteFindKeysOfTransaction(ServerConnection& server);

// Where the waiting students' keys are written from another thread: the database of the
// moment, named once in the thread that runs the windows.
struct FindTarget {
    bool server = false;
    QString where;     // the database file, or the server's connection string
    QString password;  // DatabasePassword
};
FindTarget CurrentFindTarget();
FindTarget FindTargetOf(const StatementTarget& database);

// How many students wait for their keys; -1 when it cannot be read.
qint64 StudentsWithoutFindKeys(FailureSink error);
qint64 StudentsWithoutFindKeys(const StatementTarget& target, FailureSink error);
// The same on a connection the caller chose.
qint64 StudentsWithoutFindKeys(sqlite3* db, FailureSink error);
qint64 StudentsWithoutFindKeys(ServerConnection& server, FailureSink error);

// Writes the keys of every waiting student, a batch per transaction on a connection of its
// own, so that it may run in a thread of its own while the windows go on. `progress` hears
// the students done and the number there were at the start after each batch; it stops the
// work by returning false.
bool FillFindKeys(const FindTarget& target,
                  const std::function<bool(qint64 done, qint64 total)>& progress,
                  FailureSink error);

// One student found.
struct FoundStudent {
    QString number;
    QString name;
    QString sex;
    QString classNo;
    QString className;
    QString telephone;
};

struct FoundStudents {
    qint64 total = 0;           // every student that matches
    QList<FoundStudent> shown;  // the best `limit` of them, best first
};

// Typed digits find the students whose number holds them, the exact number first; any other
// text the students one of whose keys starts with it (FindTextOf), those whose name starts with
// it first. Each group by number. Nothing for a text of blanks.
bool FindStudents(const QString& typed, int limit, FoundStudents& found, FailureSink error);
bool FindStudents(const StatementTarget& target, const QString& typed, int limit,
                  FoundStudents& found, FailureSink error);

// The statement FindStudents runs for the typed text on the file or on a server, and its
// values, for the benchmarks that run the same through the raw engine.
QByteArray FindStatement(bool server, const QString& typed);
QStringList FindValues(const QString& typed, int limit);

}  // namespace data
