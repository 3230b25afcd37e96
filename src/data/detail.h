#pragma once

// What the data module's own files share with each other; screens never include this.

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <memory>

#include "data/backup.h"

struct sqlite3;
struct sqlite3_stmt;

namespace data {

class Connection;

// The connection a statement runs on: the running transaction's, or a new one of its own to
// the file of `connectionText`.
std::shared_ptr<Connection> ConnectionForStatement(const QString& connectionText, QString& error);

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
bool MakeFolder(const QString& folder, QString& error);

// Gives the finished file `partial` the name `file`, synced, never over a file that took the
// name meanwhile; its log's names go with it.
bool PutInPlace(const QString& partial, const QString& file, QString& error);

// Runs each statement in order on `db`, stopping at the first that fails, whose reason goes
// to `error`.
bool ExecAll(sqlite3* db, const QStringList& statements, QString& error);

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
    BackupResult Restore(const QString& file) const;

  private:
    QString file_;
    QString password_;
};

// <the database file's folder>/Backups.
QString BackupsFolderOf(const QString& database);
// RemoveLeftovers beside `database` and in its Backups.
void RemoveLeftoversOf(const QString& database);

// The file's PruneHistory on its open connection (history.cpp).
bool PruneFileHistory(sqlite3* db, const QString& day, qint64& removed, QString& error);

// A prepared statement that finalizes itself.
class PreparedStatement {
  public:
    PreparedStatement() = default;
    ~PreparedStatement();
    PreparedStatement(const PreparedStatement&) = delete;
    PreparedStatement& operator=(const PreparedStatement&) = delete;

    // Prepares exactly one statement; an empty text or a second statement is a failure.
    bool Prepare(sqlite3* db, const QByteArray& sql, QString& error);
    // Binds every value as text, in order; the count must match the markers.
    bool BindTexts(const QStringList& values, QString& error);
    sqlite3_stmt* get() const { return stmt_; }

  private:
    sqlite3* db_ = nullptr;
    sqlite3_stmt* stmt_ = nullptr;
};

}  // namespace data
