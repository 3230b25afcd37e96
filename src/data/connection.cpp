#include "data/connection.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSettings>
#include <QStandardPaths>

#include "data/engine.h"
#include "data/gate.h"
#include "data/history.h"

namespace data {

namespace {

constexpr auto kDefaultDatabasePassword = "KT1975";
constexpr auto kPasswordSetting = "DatabasePassword";
constexpr int kBusyTimeoutMs = 5000;

QString& DataFolderOverride() {
    static QString folder;
    return folder;
}

struct ConnectionParts {
    QString file;
    QString password;
};

// The text is "DRIVER=...;DBQ=<file>;PWD=<password>"; the password is the rest of the text.
// A folder may hold ";PWD=" in its name, a password cannot: the password follows the last one.
bool ParseConnectionText(const QString& text, ConnectionParts& parts) {
    const QString dbq = QStringLiteral(";DBQ=");
    const QString pwd = QStringLiteral(";PWD=");
    const qsizetype fileStart = text.indexOf(dbq);
    if (fileStart < 0) return false;
    const qsizetype pwdStart = text.lastIndexOf(pwd);
    if (pwdStart < fileStart + dbq.size()) return false;
    parts.file = text.mid(fileStart + dbq.size(), pwdStart - fileStart - dbq.size());
    parts.password = text.mid(pwdStart + pwd.size());
    return true;
}

// Holding one idle connection per file keeps the engine from checkpointing and removing the
// WAL every time a statement's own connection closes. It is dropped when the file at that
// path is replaced by another one.
class IdleConnection {
  public:
    void KeepOpen(const QString& file) {
        struct stat st {};
        if (::stat(QFile::encodeName(file).constData(), &st) != 0) return;
        if (db_ && file == file_ && st.st_dev == dev_ && st.st_ino == ino_) return;
        Drop();
        QString error;
        db_ = OpenFile(file, false, error);
        file_ = file;
        dev_ = st.st_dev;
        ino_ = st.st_ino;
    }
    ~IdleConnection() { Drop(); }

    // Writes every change into the file itself and empties the write-ahead log, so that the
    // file alone holds the records; only while the file is still the one that was opened.
    void Settle() {
        struct stat st {};
        if (!db_ || ::stat(QFile::encodeName(file_).constData(), &st) != 0 || st.st_dev != dev_ ||
            st.st_ino != ino_)
            return;
        sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    }

    void Drop() {
        if (db_) sqlite3_close_v2(db_);
        db_ = nullptr;
    }

  private:
    sqlite3* db_ = nullptr;
    QString file_;
    dev_t dev_ = 0;
    ino_t ino_ = 0;
};

IdleConnection& Idle() {
    static IdleConnection idle;
    return idle;
}

// Every Connection alive in the process (a statement's, a transaction's, a row set's kept for
// appends); the idle one is not among them.
int& LiveConnections() {
    static int count = 0;
    return count;
}

// A file made before the history gets it when this process first opens it (again after the
// file at that path is replaced, by a restore, say). A file that cannot take it (read-only,
// locked meanwhile) goes on without and is tried again on the next open.
void EnsureHistory(sqlite3* db, const QString& file) {
    static QSet<QString> ready;
    struct stat st {};
    if (::stat(QFile::encodeName(file).constData(), &st) != 0) return;
    const QString identity = QStringLiteral("%1:%2:%3").arg(st.st_dev).arg(st.st_ino).arg(file);
    if (ready.contains(identity)) return;
    QString error;
    if (UpgradeToHistory(db, error)) ready.insert(identity);
}

void MakeOwnerOnly(const QString& path) {
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

}  // namespace

void SettleDatabase() { Idle().Settle(); }

void CloseIdleConnection() { Idle().Drop(); }

int OpenConnections() { return LiveConnections(); }

QString DataFolder() {
    if (!DataFolderOverride().isEmpty()) return DataFolderOverride();
    const QString exeFolder = QCoreApplication::applicationDirPath();
    const QFileInfo portable(exeFolder + QStringLiteral("/Data"));
    if (portable.isDir() && portable.isWritable()) return exeFolder;
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

void SetDataFolder(const QString& folder) { DataFolderOverride() = folder; }

QString DatabaseFileIn(const QString& folder) {
    QString path = folder;
    if (!path.endsWith(u'/')) path += u'/';
    return path + QStringLiteral("Data/Status.db");
}

QString DatabaseFile() { return DatabaseFileIn(DataFolder()); }

// One settings object for the process: building one per connection costs more than the
// statement itself. Every QSettings of the process shares what it holds, so a password set
// here or through another QSettings applies to the next statement.
QSettings& Settings() {
    static QSettings settings;
    return settings;
}

QString DatabasePassword() {
    return Settings()
        .value(QLatin1String(kPasswordSetting), QLatin1String(kDefaultDatabasePassword))
        .toString();
}

bool SetDatabasePassword(const QString& password) {
    QSettings& settings = Settings();
    settings.setValue(QLatin1String(kPasswordSetting), password);
    // The file is made owner-only from its first byte, not made so after it was written.
    const mode_t previous = ::umask(077);
    settings.sync();
    ::umask(previous);
    if (settings.status() != QSettings::NoError) return false;
    MakeOwnerOnly(settings.fileName());
    return true;
}

QString DatabaseConnectionText() {
    if (ServerSelected()) return ServerConnectionText();
    return QStringLiteral("DRIVER=%1;DBQ=%2;PWD=%3")
        .arg(QLatin1String(kEngineName), DatabaseFile(), DatabasePassword());
}

sqlite3* OpenFile(const QString& file, bool create, QString& error) {
    sqlite3* db = nullptr;
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX;
    if (create) flags |= SQLITE_OPEN_CREATE;
    if (sqlite3_open_v2(QFile::encodeName(file).constData(), &db, flags, nullptr) != SQLITE_OK) {
        error = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("out of memory");
        sqlite3_close_v2(db);
        return nullptr;
    }
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    // WAL is a property of the file, set when it is made (and kept by every later open);
    // synchronous is per connection. Memory-mapped I/O stays off, as it is by default: an I/O
    // error there would end the program.
    char* message = nullptr;
    const char* settings =
        create ? "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;" : "PRAGMA synchronous=FULL;";
    const int rc = sqlite3_exec(db, settings, nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        error = QString::fromUtf8(message ? message : sqlite3_errmsg(db));
        sqlite3_free(message);
        sqlite3_close_v2(db);
        return nullptr;
    }
    return db;
}

std::shared_ptr<Connection> Connection::Open(const QString& connectionText, QString& error) {
    ConnectionParts parts;
    if (!ParseConnectionText(connectionText, parts)) {
        error = QStringLiteral("malformed connection text");
        return nullptr;
    }
    sqlite3* db = OpenFile(parts.file, false, error);
    if (!db) return nullptr;
    auto connection = std::make_shared<Connection>(db);
    if (!PasswordOpensGate(db, parts.password, error)) return nullptr;
    EnsureHistory(db, parts.file);
    Idle().KeepOpen(parts.file);
    return connection;
}

Connection::Connection(sqlite3* db) : db_(db) { ++LiveConnections(); }

Connection::~Connection() {
    sqlite3_close_v2(db_);
    --LiveConnections();
}

bool Connection::Exec(const char* sql, QString& error) {
    char* message = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
    error = QString::fromUtf8(message ? message : sqlite3_errmsg(db_));
    sqlite3_free(message);
    return false;
}

}  // namespace data
