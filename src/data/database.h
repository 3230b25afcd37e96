#pragma once

// The school's records as one object: a database file, or a database on a PostgreSQL
// server. The program makes it once at its start from the settings, the admin tool from its
// options, and hands it on; what differs between the two engines is a method of it, so no
// code above the data layer asks which engine runs.
//
// RunQuery, the row sets, transactions, the backups' and the history's functions are the
// screens' façade over the current database (UseDatabase).

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

#include "data/backup.h"
#include "data/failure.h"
#include "data/history.h"
#include "data/schemacheck.h"

namespace data {

class RowSet;

class Database {
  public:
    virtual ~Database() = default;

    // "DRIVER=SQLite3;DBQ=<file>;PWD=<password>" or "DRIVER=PostgreSQL;<server>;PWD=<password>".
    virtual QString ConnectionText() const = 0;
    // Where the records are, to show the operator: the file's path, or the server's
    // connection string without any password in it.
    virtual QString ShownName() const = 0;
    // The database file; empty when the records are on a server. What works on the file
    // itself (the first run's new file, the warning of a file that cannot be written, the
    // tool's commands that name the file) applies only where there is one.
    virtual QString File() const = 0;
    bool HasFile() const { return !File().isEmpty(); }

    // RunQuery on this database, the failure beside the status.
    virtual std::unique_ptr<RowSet> Run(const QString& statement, const QStringList& values,
                                        QString& status, Failure& failure) = 0;
    // RunQueryWhole on this database.
    virtual std::unique_ptr<RowSet> RunWhole(const QString& statement, const QStringList& values,
                                             QString& status, Failure& failure) = 0;

    // A checked snapshot into `target` (SnapshotDatabase). A server's records are kept by the
    // server's own backups: there each of these refuses with BackupProblem::OnServer, except
    // the two that are a step of something else (the daily one, the one before a change),
    // which take nothing and leave `file` empty.
    virtual BackupResult Snapshot(const QString& target) = 0;
    virtual BackupResult DailySnapshot(const QDateTime& now) = 0;
    virtual BackupResult SnapshotIntoBackups(const QDateTime& now) = 0;
    virtual BackupResult SnapshotBeforeChange(const QString& reason) = 0;
    // Puts a file's records in place of these (RestoreDatabase).
    virtual BackupResult Restore(const QString& file, const RestoreQuestion& ask) = 0;
    // The checks of the records, and their counts (CheckDatabase, CountDatabase).
    virtual BackupResult Check() = 0;
    virtual BackupResult Count() = 0;

    // The history: its chain checked (a server's has none: nothing to check), every change
    // before `day` removed, an entry of the program's own written in the running
    // transaction (RecordHistoryNote).
    virtual bool CheckHistory(HistoryChain& chain, QString& error) = 0;
    virtual bool PruneHistory(const QString& day, qint64& removed, QString& error) = 0;
    virtual bool RecordNote(const QString& kind, const QString& key, const QJsonObject& values,
                            QString& status) = 0;

    // What the records hold besides the program's schema that an open could not put back; a
    // server's schema is made by the admin tool alone, so there is nothing to find.
    virtual bool UnrepairedSchema(QList<SchemaFinding>& findings, QString& error) = 0;

    // Whether the records hold the table `name` (one of the program's own, which a database
    // made before it lacks where it could not be put in), asked in the running transaction
    // without failing it when the table is missing.
    virtual bool HoldsTable(const QString& name, bool& holds, QString& status,
                            Failure& failure) = 0;

    // Whether a statement is prepared once and run many times on its own connection
    // (RepeatedStatement); otherwise each run goes through Run.
    virtual bool PreparesRepeatedStatements() const = 0;
};

// The database file `file`, opened with `password`.
std::shared_ptr<Database> FileDatabase(const QString& file, const QString& password);
// The database that `server` names (a libpq connection string or service); `password` goes
// only where neither the string nor ~/.pgpass gives one.
std::shared_ptr<Database> ServerDatabase(const QString& server, const QString& password);
// The database the settings name: the server of DatabaseServer when one is set, otherwise the
// file in DataFolder(); with DatabasePassword.
std::shared_ptr<Database> ConfiguredDatabase();

// The database that the façade's statements run on from now on. Until one is put in place
// (and again after UseDatabase(nullptr)), the current database is the one the settings name
// at each use, made again when they name another: what tests and tools that only set the
// data folder or the settings get.
void UseDatabase(std::shared_ptr<Database> database);
Database& CurrentDatabase();

// HoldsTable of the current database.
bool DatabaseHoldsTable(const QString& name, bool& holds, QString& status);

}  // namespace data
