// The change history: every add and delete of the eight tables and of the operators' roles
// (role_Form), and every modify (a delete and an append of the same key in one transaction)
// as one change, written by the database itself in the transaction of the change, so that no
// screen can forget it.
#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

#include "data/failure.h"

struct sqlite3;

namespace data {

// The program's own table of changes, one row each:
//   history_No      the change's number, in the order written (the row's own key)
//   history_Time    when, local time, yyyy-mm-dd hh:mm:ss
//   history_User    the signed-in operator
//   history_Table   which of the eight tables, or role_Form
//   history_Key     the row's key (student number, class number, score key, ...; a class's
//                   course is "class/course")
//   history_Stu     the student the row belongs to (register, scores, rewards), else null
//   history_Old     every column before, a JSON object; null for an add
//   history_New     every column after, a JSON object; null for a delete
//   history_Change  the transaction that wrote it, which pairs a modify's two halves
//   history_Hash    a hash of the entry's other columns and of the entry before's hash: an
//                   entry changed, removed or put in from outside breaks the chain there
inline constexpr auto kHistoryTable = "history_Form";

// Entries of the program's own, beside the changes of the eight tables: history_Table names
// what was done, history_Key what it was done with, history_New (a JSON object) the rest.
inline constexpr auto kRestoreNote = "restore";  // a restore: the file restored and its counts
inline constexpr auto kImportNote = "import";    // an import: the file, the table, the counts
inline constexpr auto kRepairNote = "repair";    // an open put the program's objects back

// What the history keeps of user_Form's password: never the password or its hash.
inline constexpr auto kPasswordHidden = "******";
inline constexpr auto kPasswordChanged = "****** (已更改)";

// The name the history writes as the operator: the signed-in user (shared::CurrentUser is
// this same text, so the login sets it).
QString& CurrentOperator();

// The clock the history reads its entries' times from: the local time, unless `clock` is set
// (the pictures of the guide, which must come out the same on every run); empty puts the local
// time back.
void SetHistoryClock(std::function<QDateTime()> clock);

// Gives a connection the function the history's triggers call, which writes each change
// with the operator's name, in the change's transaction. Every connection of this process
// gets it when it opens; a connection without it cannot write the eight tables.
void RegisterHistoryFunctions(sqlite3* db);

// The columns of history_Form, in their order.
QStringList HistoryColumns();

// The history's table, indexes and triggers, for a new database.
QStringList HistoryStatements();
// The history's indexes alone, which read the same on the server.
QStringList HistoryIndexStatements();

// Gives a database made before the history its table, indexes and triggers; does nothing
// when the table stands. Safe to run on every open and from several desks at once.
bool UpgradeToHistory(sqlite3* db, FailureSink error);

// A bulk load (the school generator) writes records that were never changes: it removes the
// triggers inside its transaction and puts them back before it commits.
bool SuspendHistory(sqlite3* db, FailureSink error);
bool ResumeHistory(sqlite3* db, FailureSink error);

// The history's chain as a file holds it.
struct HistoryChain {
    qint64 entries = 0;      // entries read
    qint64 firstNumber = 0;  // the oldest entry kept (older ones pruned, or removed)
    qint64 breaks = 0;       // entries whose hash does not follow from the entry before
    qint64 brokenAt = 0;     // the first of them: its number
    QString brokenSince;     // and its time
    bool intact() const { return breaks == 0; }
};

// Reads the whole history of the open file and checks its chain.
bool CheckHistoryChain(sqlite3* db, HistoryChain& chain, FailureSink error);
// The same for the database; on a server nothing is checked (its history has no chain: the
// server's access control keeps it).
bool CheckDatabaseHistory(HistoryChain& chain, QString& error);

// Hashes the entries from number `from` on anew (entries copied in without their hashes).
bool ChainHistoryFrom(sqlite3* db, qint64 from, FailureSink error);

// Writes an entry of the program's own (`kind` one of the notes above) at the end of the
// chain, with the operator and the time, on `db` inside the caller's transaction.
bool WriteHistoryNote(sqlite3* db, const QString& kind, const QString& key,
                      const QJsonObject& values, FailureSink error);

// The same through the statement's connection (the running transaction's, on either engine),
// with `status` set as RunQuery sets it. On a server the entry has no hash.
bool RecordHistoryNote(const QString& kind, const QString& key, const QJsonObject& values,
                       QString& status);

// One column of one change, old and new value side by side.
struct HistoryValue {
    QString column;
    QString oldValue;
    QString newValue;
    bool changed;  // a modify altered it (an add or a delete marks none)
};

// The columns of `table` in their order, from a change's stored old and new values (either
// may be empty: an add has no old values, a delete no new ones).
QList<HistoryValue> HistoryValues(const QString& table, const QString& oldJson,
                                  const QString& newJson);

// Removes every change made before `day` (yyyy-mm-dd, today at the latest) from the
// database, in one statement; `removed` tells how many went. The caller takes the snapshot
// first: nothing written meanwhile is older than today.
bool PruneHistory(const QString& day, qint64& removed, QString& error);

}  // namespace data
