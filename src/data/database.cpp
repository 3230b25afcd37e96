#include "data/database.h"

#include <libpq-fe.h>
#include <sqlite3.h>

#include <QDate>
#include <QDir>
#include <QJsonDocument>
#include <QSet>

#include "base/text.h"
#include "data/connection.h"
#include "data/dates.h"
#include "data/detail.h"
#include "data/dialect.h"
#include "data/engine.h"
#include "data/failure.h"
#include "data/find.h"
#include "data/keyed.h"
#include "data/pgconnection.h"
#include "data/repeated.h"
#include "data/rowset.h"
#include "data/runquery.h"
#include "data/runstatement.h"
#include "data/signins.h"

namespace data {

namespace {

bool RunAction(Connection& connection, const QString& statement, const QStringList& values,
               FailureSink error) {
    PreparedStatement stmt;
    if (!stmt.Prepare(connection, statement.toUtf8(), error) || !stmt.BindTexts(values, error))
        return false;
    int rc;
    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE) {
        error = FileFailed(connection.handle());
        return false;
    }
    return true;
}

struct Reach {
    bool outOfReach = false;
    std::function<void()> listener;
};
Reach& TheReach() {
    static Reach reach;
    return reach;
}

// After every statement of the façade: `failure` is the statement's (none on success).
void NoteReach(const Failure& failure) {
    Reach& reach = TheReach();
    const bool outOfReach = failure.MakesUnreachable();
    if (outOfReach == reach.outOfReach) return;
    reach.outOfReach = outOfReach;
    if (reach.listener) reach.listener();
}

std::unique_ptr<RowSet> RunQueryOnFile(const QString& connectionText, const QString& statement,
                                       const QStringList& values, QString& status, Failure& failure,
                                       bool whole) {
    return RunStatement(
        statement, status, failure,
        [&](FailureSink error) {
            return ConnectionForStatement(connectionText, error,
                                          IsActionWord(FirstWordOf(statement))
                                              ? StatementUse::Writing
                                              : StatementUse::Reading);
        },
        [&](const std::shared_ptr<Connection>& connection, FailureSink error) {
            return RunAction(*connection, statement, values, error);
        },
        [&](const std::shared_ptr<Connection>& connection, const QString& sql, FailureSink error) {
            return whole ? RowSet::OpenWhole(connection, sql, values, error)
                         : RowSet::Open(connection, sql, values, error);
        });
}

// The servers this process has prepared (OnServer::Prepare); a database met again after
// CloseServerConnections may have been made anew meanwhile.
QSet<QString>& ServersPrepared() {
    static QSet<QString> servers;
    return servers;
}

// Whether the first field of a one-row answer of `statement` is 1.
bool AnswersOne(Database& database, const QString& statement, const QStringList& values, bool& yes,
                QString& status, Failure& failure) {
    std::unique_ptr<RowSet> rows = database.Run(statement, values, status, failure);
    if (!rows) return false;
    yes = !rows->AtEnd() && rows->Fields(0).Trimmed() == QLatin1String("1");
    const bool failed = rows->ReadFailed();
    rows->Close();
    return !failed;
}

class OnFile final : public Database {
  public:
    OnFile(QString file, QString password)
        : file_(std::move(file)),
          password_(std::move(password)),
          // Made once: every statement hands it to its connection.
          connectionText_(QStringLiteral("DRIVER=%1;DBQ=%2;PWD=%3")
                              .arg(QLatin1String(kEngineName), file_, password_)),
          backups_(file_, password_) {}

    QString ConnectionText() const override { return connectionText_; }
    QString ShownName() const override { return QDir::toNativeSeparators(file_); }
    QString File() const override { return file_; }

    std::unique_ptr<RowSet> Run(const QString& statement, const QStringList& values,
                                QString& status, Failure& failure) override {
        return RunQueryOnFile(ConnectionText(), statement, values, status, failure, false);
    }
    std::unique_ptr<RowSet> RunWhole(const QString& statement, const QStringList& values,
                                     QString& status, Failure& failure) override {
        return RunQueryOnFile(ConnectionText(), statement, values, status, failure, true);
    }

    BackupResult Snapshot(const QString& target) override { return backups_.Snapshot(target); }
    BackupResult DailySnapshot(const QDateTime& now) override { return backups_.Daily(now); }
    BackupResult SnapshotIntoBackups(const QDateTime& now) override {
        return backups_.IntoBackups(now);
    }
    BackupResult SnapshotBeforeChange(const QString& reason) override {
        return backups_.BeforeChange(reason);
    }
    BackupResult Restore(const QString& file, const RestoreQuestion& ask) override {
        return backups_.Restore(file, ask);
    }
    BackupResult Check() override { return backups_.Check(); }
    BackupResult Count() override { return backups_.Count(); }

    bool CheckHistory(HistoryChain& chain, QString& error) override {
        std::shared_ptr<Connection> connection = Connection::Open(ConnectionText(), error);
        return connection && CheckHistoryChain(connection->handle(), chain, error);
    }
    bool PruneHistory(const QString& day, qint64& removed, QString& error) override {
        std::shared_ptr<Connection> connection = Connection::Open(ConnectionText(), error);
        return connection && PruneFileHistory(connection->handle(), day, removed, error);
    }
    bool RecordNote(const QString& kind, const QString& key, const QJsonObject& values,
                    QString& status) override {
        QString error;
        std::shared_ptr<Connection> connection = ConnectionForStatement(ConnectionText(), error);
        if (connection && WriteHistoryNote(connection->handle(), kind, key, values, error)) {
            status = QStringLiteral("insert query successful");
            return true;
        }
        if (connection) NoteFailure(connection.get());
        status = FailureStatus(error);
        return false;
    }

    bool UnrepairedSchema(QList<SchemaFinding>& findings, QString& error) override {
        std::shared_ptr<Connection> connection = Connection::Open(ConnectionText(), error);
        if (!connection) return false;
        // Opening it put back what it could; what is left, it cannot.
        return FindSchemaDifferences(connection->handle(), findings, error);
    }

    bool HoldsTable(const QString& name, bool& holds, QString& status, Failure& failure) override {
        return AnswersOne(*this,
                          QStringLiteral("select count(*) from sqlite_master where type = 'table' "
                                         "and name = ? collate nocase"),
                          {name}, holds, status, failure);
    }

    bool PreparesRepeatedStatements() const override { return true; }

  private:
    QString file_;
    QString password_;
    QString connectionText_;
    FileBackups backups_;
};

class OnServer final : public Database {
  public:
    OnServer(QString server, QString password)
        : server_(std::move(server)), password_(std::move(password)) {
        // The students a transaction writes get their keys for the find before it commits:
        // no trigger on the server can reach ICU.
        static const bool stepSet =
            (SetStepBeforeCommit({&WritesStudents, &WriteFindKeysOfTransaction}), true);
        Q_UNUSED(stepSet);
    }

    // The password is used only when neither the connection string nor ~/.pgpass gives one;
    // it is held in memory only and never put on a command line or into the environment.
    QString ConnectionText() const override {
        return QStringLiteral("DRIVER=%1;%2;PWD=%3")
            .arg(QLatin1String(kServerEngineName), server_, password_);
    }
    QString ShownName() const override { return ServerShownName(server_); }
    QString File() const override { return {}; }

    std::unique_ptr<RowSet> Run(const QString& statement, const QStringList& values,
                                QString& status, Failure& failure) override {
        Prepare();
        return RunQueryOnServer(ConnectionText(), statement, values, status, failure);
    }
    std::unique_ptr<RowSet> RunWhole(const QString& statement, const QStringList& values,
                                     QString& status, Failure& failure) override {
        Prepare();
        return RunQueryOnServer(ConnectionText(), statement, values, status, failure, true);
    }

    BackupResult Snapshot(const QString&) override { return Refusal(); }
    BackupResult DailySnapshot(const QDateTime&) override { return {}; }
    BackupResult SnapshotIntoBackups(const QDateTime&) override { return Refusal(); }
    BackupResult SnapshotBeforeChange(const QString&) override { return {}; }
    BackupResult Restore(const QString&, const RestoreQuestion&) override { return Refusal(); }
    BackupResult Check() override { return Refusal(); }
    BackupResult Count() override { return Refusal(); }

    // The server's history is kept by its access control, not by a chain (pgschema.cpp).
    bool CheckHistory(HistoryChain&, QString&) override { return true; }
    bool PruneHistory(const QString& day, qint64& removed, QString& error) override {
        Prepare();
        return PruneServerHistory(ConnectionText(), day, removed, error);
    }
    // On the server the entry has no hash: its history has no chain.
    bool RecordNote(const QString& kind, const QString& key, const QJsonObject& values,
                    QString& status) override {
        const QString json =
            QString::fromUtf8(QJsonDocument(values).toJson(QJsonDocument::Compact));
        // The server's own function writes it (pgschema.cpp): the desks may not write the
        // history themselves.
        Failure failure;
        Run(QStringLiteral("select quillon_history_note(?, ?, ?)"), {kind, key, json}, status,
            failure);
        return !IsFailure(status);
    }

    bool UnrepairedSchema(QList<SchemaFinding>&, QString&) override { return true; }

    // to_regclass answers null for a missing table where a read of it would fail (and with
    // it the running transaction).
    bool HoldsTable(const QString& name, bool& holds, QString& status, Failure& failure) override {
        return AnswersOne(
            *this, QStringLiteral("select case when to_regclass(?) is null then 0 else 1 end"),
            {name.toLower()}, holds, status, failure);
    }

    // The server speaks its own dialect, which RunQuery translates.
    bool PreparesRepeatedStatements() const override { return false; }

  private:
    // Before this process's first statement on the server: a database made before the history
    // gets it, and one whose tally updates one row per table a row per statement; both on a
    // connection of their own, outside any transaction, so that no rollback takes them back.
    // A database that cannot take them (the desk's role may not alter the tables) goes on
    // without, and is tried again by the next process.
    void Prepare() {
        ServerParts parts;
        if (ServersPrepared().contains(ConnectionText()) ||
            !ParseServerConnectionText(ConnectionText(), parts))
            return;
        QString error;
        const OwnServerConnection conn(OpenServer(parts, error));
        if (!conn) return;  // the statement itself meets the failure and tells it
        if (UpgradeServerToHistory(conn.get(), error) || PQstatus(conn.get()) == CONNECTION_OK)
            ServersPrepared().insert(ConnectionText());
        UpgradeServerTally(conn.get());
        UpgradeServerToRoles(conn.get(), error);
        UpgradeServerToSignIns(conn.get(), error);
    }

    static BackupResult Refusal() {
        BackupResult result;
        result.problem = BackupProblem::OnServer;
        return result;
    }

    QString server_;
    QString password_;
};

struct Current {
    std::shared_ptr<Database> chosen;
    // Without a chosen one: the one the settings named last, and what named it.
    std::shared_ptr<Database> configured;
    QString configuredText;
};

Current& TheCurrent() {
    static Current current;
    return current;
}

}  // namespace

std::shared_ptr<Database> FileDatabase(const QString& file, const QString& password) {
    return std::make_shared<OnFile>(file, password);
}

std::shared_ptr<Database> ServerDatabase(const QString& server, const QString& password) {
    return std::make_shared<OnServer>(server, password);
}

std::shared_ptr<Database> ConfiguredDatabase() {
    // The one place that reads which engine the settings choose.
    const QString server = DatabaseServer();
    return server.isEmpty() ? FileDatabase(DatabaseFile(), DatabasePassword())
                            : ServerDatabase(server, DatabasePassword());
}

void UseDatabase(std::shared_ptr<Database> database) { TheCurrent().chosen = std::move(database); }

Database& CurrentDatabase() {
    Current& current = TheCurrent();
    if (current.chosen) return *current.chosen;
    // What names the database, read at each use as the settings were before there was an
    // object: the object is made again only when they name another.
    const QString server = DatabaseServer();
    QString named = server.isEmpty() ? QStringLiteral("file ") + DatabaseFile()
                                     : QStringLiteral("server ") + server;
    named += u'\0' + DatabasePassword();
    if (!current.configured || named != current.configuredText) {
        current.configured = ConfiguredDatabase();
        current.configuredText = std::move(named);
    }
    return *current.configured;
}

bool DatabaseHoldsTable(const QString& name, bool& holds, QString& status) {
    holds = false;
    Failure failure;
    const bool ok = CurrentDatabase().HoldsTable(name, holds, status, failure);
    NoteReach(failure);
    return ok;
}

QString DatabaseConnectionText() { return CurrentDatabase().ConnectionText(); }

QString DatabaseShownName() { return CurrentDatabase().ShownName(); }

// --- the façade of runquery.h ---

std::unique_ptr<RowSet> RunQuery(const QString& statement, const QStringList& values,
                                 QString& status, Failure& failure) {
    std::unique_ptr<RowSet> rows = CurrentDatabase().Run(statement, values, status, failure);
    NoteReach(failure);
    return rows;
}

std::unique_ptr<RowSet> RunQuery(const QString& statement, const QStringList& values,
                                 QString& status) {
    Failure failure;
    return RunQuery(statement, values, status, failure);
}

std::unique_ptr<RowSet> RunQueryWhole(const QString& statement, const QStringList& values,
                                      QString& status, Failure& failure) {
    std::unique_ptr<RowSet> rows = CurrentDatabase().RunWhole(statement, values, status, failure);
    NoteReach(failure);
    return rows;
}

std::unique_ptr<RowSet> RunQueryWhole(const QString& statement, const QStringList& values,
                                      QString& status) {
    Failure failure;
    return RunQueryWhole(statement, values, status, failure);
}

bool DatabaseOutOfReach() { return TheReach().outOfReach; }

void OnReachChanged(std::function<void()> listener) { TheReach().listener = std::move(listener); }

void CloseServerConnections() {
    CloseServerPool();
    ServersPrepared().clear();
}

// --- the façade of the parts below that are given their database ---

namespace {

StatementTarget CurrentTarget() {
    const Database& database = CurrentDatabase();
    return {database.ConnectionText(), database.File(), database.PreparesRepeatedStatements(),
            &RunQuery};
}

// The find's target, a server database made before the keys given their table before this
// process first looks there, on a connection of its own and outside any transaction (as the
// history's upgrade).
StatementTarget FindTargetPrepared() {
    StatementTarget target = CurrentTarget();
    static QSet<QString> prepared;
    ServerParts parts;
    if (target.HasFile() || prepared.contains(target.connectionText) ||
        !ParseServerConnectionText(target.connectionText, parts))
        return target;
    QString error;
    const OwnServerConnection conn(OpenServer(parts, error));
    // Without a connection the find itself meets the failure and tells it.
    if (conn && UpgradeServerToFind(conn.get(), error)) prepared.insert(target.connectionText);
    return target;
}

}  // namespace

QString ForEngine(const EngineStatement& statement) {
    // Records without a file are on a server.
    return QString::fromUtf8(CurrentDatabase().HasFile() ? statement.file : statement.server);
}

RepeatedStatement::RepeatedStatement(QString sql)
    : RepeatedStatement(CurrentTarget(), std::move(sql)) {}

bool ReadUnderKeys(const QString& table, const QStringList& keyColumns,
                   const QList<QStringList>& keys, std::vector<std::vector<QStringList>>& rows,
                   QString& status) {
    return ReadUnderKeys(CurrentTarget(), table, keyColumns, keys, rows, status);
}

bool FindStudents(const QString& typed, int limit, FoundStudents& found, FailureSink error) {
    // A text of blanks asks nothing of the database.
    const bool blank = FindValues(typed, limit).first().isEmpty();
    return FindStudents(blank ? CurrentTarget() : FindTargetPrepared(), typed, limit, found, error);
}

qint64 StudentsWithoutFindKeys(FailureSink error) {
    return StudentsWithoutFindKeys(FindTargetPrepared(), error);
}

FindTarget CurrentFindTarget() { return FindTargetOf(CurrentTarget()); }

bool RecordSignIn(const QString& user, bool signedIn, const QString& role, QString& status) {
    return RecordSignIn(CurrentTarget(), user, signedIn, role, status);
}

bool PruneSignIns(const QString& day, qint64& removed, QString& error) {
    return PruneSignIns(CurrentTarget(), day, removed, error);
}

// --- the façade of history.h and schemacheck.h ---

bool CheckDatabaseHistory(HistoryChain& chain, QString& error) {
    chain = {};
    return CurrentDatabase().CheckHistory(chain, error);
}

bool RecordHistoryNote(const QString& kind, const QString& key, const QJsonObject& values,
                       QString& status) {
    return CurrentDatabase().RecordNote(kind, key, values, status);
}

bool PruneHistory(const QString& day, qint64& removed, QString& error) {
    removed = 0;
    // Whatever is written while the caller's snapshot is taken is written today, and so is
    // never among the changes removed.
    const QDate first = QDate::fromString(day, base::Text(kDateFormat));
    if (!first.isValid() || first > QDate::currentDate()) {
        error = QStringLiteral("%1 不是今天或以前的日期").arg(day);
        return false;
    }
    return CurrentDatabase().PruneHistory(first.toString(base::Text(kDateFormat)), removed, error);
}

bool UnrepairedSchemaOfDatabase(QList<SchemaFinding>& findings, QString& error) {
    findings.clear();
    return CurrentDatabase().UnrepairedSchema(findings, error);
}

// --- the façade of backup.h over the current database ---

BackupResult CheckDatabase() { return CurrentDatabase().Check(); }
BackupResult CountDatabase() { return CurrentDatabase().Count(); }
BackupResult SnapshotDatabase(const QString& target) { return CurrentDatabase().Snapshot(target); }
BackupResult TakeDailySnapshot(const QDateTime& now) {
    return CurrentDatabase().DailySnapshot(now);
}
BackupResult SnapshotIntoBackups(const QDateTime& now) {
    return CurrentDatabase().SnapshotIntoBackups(now);
}
BackupResult SnapshotBeforeChange(const QString& reason) {
    return CurrentDatabase().SnapshotBeforeChange(reason);
}
BackupResult RestoreDatabase(const QString& file, const RestoreQuestion& ask) {
    return CurrentDatabase().Restore(file, ask);
}

}  // namespace data
