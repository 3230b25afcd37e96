#pragma once

// What the data module's own files share with each other; screens never include this.

#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "data/backup.h"
#include "data/failure.h"

struct sqlite3;
struct sqlite3_stmt;

namespace data {

class Connection;
class RowSet;

// What the parts of the module below the façade (the find, the reads under many keys, the
// repeated statements) need of the database they work on. database.cpp, which alone knows the
// current database, hands it to them, so that the module's calls go one way: down.
struct StatementTarget {
    QString connectionText;         // Database::ConnectionText
    QString file;                   // Database::File: empty on a server
    bool preparesRepeated = false;  // Database::PreparesRepeatedStatements
    // RunQuery: a statement in the form both engines read, on the current database.
    std::unique_ptr<RowSet> (*run)(const QString& statement, const QStringList& values,
                                   QString& status) = nullptr;
    bool HasFile() const { return !file.isEmpty(); }
};

// The connection a statement runs on: the running transaction's, or one of its own to the
// file of `connectionText`, a kept one for a statement that only reads.
enum class StatementUse { Reading, Writing };
std::shared_ptr<Connection> ConnectionForStatement(const QString& connectionText, FailureSink error,
                                                   StatementUse use = StatementUse::Writing);

// Tells the running transaction, if `connection` is its own, that a step failed.
void NoteFailure(const Connection* connection);

// Closes the idle connection that keeps the WAL in place; the next statement opens it again.
// Replacing the file (a restore) needs every connection of the process closed.
void CloseIdleConnection();
// How many connections are open in the process besides the idle one.
int OpenConnections();

// Makes `folder` and every missing folder above it, each readable by its owner only. A folder
// that already stands keeps its mode: it may be shared with colleagues on purpose. On failure
// `error` says why and errno holds the system's reason.
bool MakeFolder(const QString& folder, FailureSink error);

// Gives the finished file `partial` the name `file`, synced, never over a file that took the
// name meanwhile; its log's names go with it.
bool PutInPlace(const QString& partial, const QString& file, FailureSink error);

// Runs each statement in order on `db`, stopping at the first that fails, whose reason goes
// to `error`. The one way the data layer runs statements without values on a file.
bool ExecAll(sqlite3* db, const QStringList& statements, FailureSink error);

// Runs `work` in a transaction of `db` begun as `begin` says ("BEGIN", or "BEGIN IMMEDIATE"
// for the write lock from the start): committed when `work` and the commit succeed, rolled
// back otherwise, the first failure's reason in `error`. The one form of a transaction on a
// file opened by hand (a new file, a copy, an upgrade, a repair).
bool InFileTransaction(sqlite3* db, const char* begin, const std::function<bool()>& work,
                       FailureSink error);

// Gives a file made before the operators' roles their table (schema.cpp).
bool UpgradeToRoles(sqlite3* db, FailureSink error);

// The backups of one database file and the putting back of one in its place: what the
// file's Database does for the functions of backup.h.
class FileBackups {
  public:
    FileBackups(QString file, QString password)
        : file_(std::move(file)), password_(std::move(password)) {}
    BackupResult Check() const;
    BackupResult Count() const;
    BackupResult Snapshot(const QString& target) const;
    BackupResult Daily(const QDateTime& now) const;
    BackupResult IntoBackups(const QDateTime& now) const;
    BackupResult BeforeChange(const QString& reason) const;
    BackupResult Restore(const QString& file, const RestoreQuestion& ask) const;

  private:
    QString file_;
    QString password_;
};

// <the database file's folder>/Backups.
QString BackupsFolderOf(const QString& database);
// RemoveLeftovers beside `database` and in its Backups.
void RemoveLeftoversOf(const QString& database);

// The file's PruneHistory on its open connection (history.cpp).
bool PruneFileHistory(sqlite3* db, const QString& day, qint64& removed, FailureSink error);

// The statements a connection keeps prepared, by their text; one in use is taken out until it
// is given back, reset and with no values bound.
class StatementCache {
  public:
    StatementCache() = default;
    ~StatementCache();
    StatementCache(const StatementCache&) = delete;
    StatementCache& operator=(const StatementCache&) = delete;
    sqlite3_stmt* Take(const QByteArray& sql);
    void GiveBack(const QByteArray& sql, sqlite3_stmt* stmt);
    // Finalizes every statement kept: what they name may be other objects now.
    void Clear();

  private:
    static constexpr qsizetype kKept = 64;
    QHash<QByteArray, sqlite3_stmt*> kept_;
};

// A prepared statement that finalizes itself.
class PreparedStatement {
  public:
    PreparedStatement() = default;
    ~PreparedStatement();
    PreparedStatement(const PreparedStatement&) = delete;
    PreparedStatement& operator=(const PreparedStatement&) = delete;

    // Prepares exactly one statement; an empty text or a second statement is a failure.
    bool Prepare(sqlite3* db, const QByteArray& sql, FailureSink error);
    // The same on a kept connection, which keeps the statement prepared for its next use.
    bool Prepare(Connection& connection, const QByteArray& sql, FailureSink error);
    // Binds every value as text, in order; the count must match the markers.
    bool BindTexts(const QStringList& values, FailureSink error);
    sqlite3_stmt* get() const { return stmt_; }

  private:
    sqlite3* db_ = nullptr;
    sqlite3_stmt* stmt_ = nullptr;
    StatementCache* owner_ = nullptr;  // the cache it goes back to, with its text
    QByteArray sql_;
};

}  // namespace data
