#include "data/database.h"

#include <QDir>

#include "data/connection.h"
#include "data/detail.h"
#include "data/engine.h"
#include "data/pgconnection.h"
#include "data/rowset.h"

namespace data {

namespace {

class OnFile final : public Database {
  public:
    OnFile(QString file, QString password)
        : file_(std::move(file)), password_(std::move(password)), backups_(file_, password_) {}

    QString ConnectionText() const override {
        return QStringLiteral("DRIVER=%1;DBQ=%2;PWD=%3")
            .arg(QLatin1String(kEngineName), file_, password_);
    }
    QString ShownName() const override { return QDir::toNativeSeparators(file_); }
    QString File() const override { return file_; }

    std::unique_ptr<RowSet> Run(const QString& statement, const QStringList& values,
                                QString& status) override {
        return RunQueryOnFile(statement, values, status);
    }

    BackupResult Snapshot(const QString& target) override { return backups_.Snapshot(target); }
    BackupResult DailySnapshot(const QDateTime& now) override { return backups_.Daily(now); }
    BackupResult SnapshotIntoBackups(const QDateTime& now) override {
        return backups_.IntoBackups(now);
    }
    BackupResult SnapshotBeforeChange(const QString& reason) override {
        return backups_.BeforeChange(reason);
    }
    BackupResult Restore(const QString& file) override { return backups_.Restore(file); }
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
        return RecordNoteOnFile(kind, key, values, status);
    }

    bool UnrepairedSchema(QList<SchemaFinding>& findings, QString& error) override {
        std::shared_ptr<Connection> connection = Connection::Open(ConnectionText(), error);
        if (!connection) return false;
        // Opening it put back what it could; what is left, it cannot.
        return FindSchemaDifferences(connection->handle(), findings, error);
    }

    bool PreparesRepeatedStatements() const override { return true; }

  private:
    QString file_;
    QString password_;
    FileBackups backups_;
};

class OnServer final : public Database {
  public:
    OnServer(QString server, QString password)
        : server_(std::move(server)), password_(std::move(password)) {}

    // The password is used only when neither the connection string nor ~/.pgpass gives one;
    // it is held in memory only and never put on a command line or into the environment.
    QString ConnectionText() const override {
        return QStringLiteral("DRIVER=%1;%2;PWD=%3")
            .arg(QLatin1String(kServerEngineName), server_, password_);
    }
    QString ShownName() const override { return ServerShownName(server_); }
    QString File() const override { return {}; }

    std::unique_ptr<RowSet> Run(const QString& statement, const QStringList& values,
                                QString& status) override {
        return RunQueryOnServer(statement, values, status);
    }

    BackupResult Snapshot(const QString&) override { return Refusal(); }
    BackupResult DailySnapshot(const QDateTime&) override { return {}; }
    BackupResult SnapshotIntoBackups(const QDateTime&) override { return Refusal(); }
    BackupResult SnapshotBeforeChange(const QString&) override { return {}; }
    BackupResult Restore(const QString&) override { return Refusal(); }
    BackupResult Check() override { return Refusal(); }
    BackupResult Count() override { return Refusal(); }

    // The server's history is kept by its access control, not by a chain (pgschema.cpp).
    bool CheckHistory(HistoryChain&, QString&) override { return true; }
    bool PruneHistory(const QString& day, qint64& removed, QString& error) override {
        return PruneServerHistory(day, removed, error);
    }
    bool RecordNote(const QString& kind, const QString& key, const QJsonObject& values,
                    QString& status) override {
        return RecordNoteOnServer(kind, key, values, status);
    }

    bool UnrepairedSchema(QList<SchemaFinding>&, QString&) override { return true; }

    // The server speaks its own dialect, which RunQuery translates.
    bool PreparesRepeatedStatements() const override { return false; }

  private:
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

QString DatabaseConnectionText() { return CurrentDatabase().ConnectionText(); }

QString DatabaseShownName() { return CurrentDatabase().ShownName(); }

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
BackupResult RestoreDatabase(const QString& file) { return CurrentDatabase().Restore(file); }

}  // namespace data
