#include "data/backup.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUrl>
#include <cerrno>
#include <cstring>

#include "base/leftovers.h"
#include "data/connection.h"
#include "data/detail.h"
#include "data/gate.h"
#include "data/schema.h"

namespace data {

namespace {

constexpr auto kBackupsFolder = "Backups";
constexpr auto kSnapshotPattern = "Status-%1.db";
constexpr auto kStampFormat = "yyyyMMdd-HHmmss";
constexpr auto kDailyName = R"(^Status-\d{8}-\d{6}\.db$)";
constexpr auto kPartialSuffix = ".partial";
constexpr auto kStagedSuffix = ".restoring";
constexpr auto kCopiedSuffix = ".restoring-copy";
// The working names a killed snapshot, restore, creation or copy leaves: snapshots in Backups,
// the others beside the database, each with the engine's own companions.
constexpr auto kPartialSnapshots =
    R"(^Status-\d{8}-\d{6}(-[A-Za-z]+)?\.db\.partial(-wal|-shm|-journal)?$)";
constexpr auto kStagedDatabases =
    R"(^Status\.db(\.(restoring-copy|restoring|creating|copying))+(-wal|-shm|-journal)?$)";
constexpr char kMagic[] = "SQLite format 3";  // and its terminating zero: 16 bytes
constexpr qint64 kHeaderSize = 100;
constexpr qint64 kCopyChunk = 1 << 20;
// How long a restore waits for another desk to finish its statement.
constexpr int kHoldWaitMs = 3000;

// Tables counted for the operator, in the order of RecordCounts.
constexpr const char* kCounted[] = {"class_Form", "student_Form", "score_Form", "prize_Stud"};

QString SystemError() { return QString::fromLocal8Bit(std::strerror(errno)); }

QString EngineError(sqlite3* db) {
    return db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("内存不足");
}

BackupResult Problem(BackupProblem problem, const QString& detail = {}) {
    BackupResult result;
    result.problem = problem;
    result.detail = detail;
    return result;
}

// The work failed for the reason errno holds (kept for the operator's words).
BackupResult Refused(const QString& detail) {
    const int reason = errno;
    BackupResult result = Problem(BackupProblem::Failed, detail);
    result.systemError = reason;
    return result;
}

// The engine's failures carry the system's reason too; a full disk may come without one.
void KeepEngineReason(sqlite3* db, int rc) {
    errno = db ? sqlite3_system_errno(db) : 0;
    if (errno == 0 && (rc & 0xff) == SQLITE_FULL) errno = ENOSPC;
}

void RemoveWithCompanions(const QString& file) {
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
        QFile::remove(file + QLatin1String(suffix));
}

// A rename or a new file survives a power cut only once its folder is synced too.
void SyncFolder(const QString& file) {
    const int fd = ::open(QFile::encodeName(QFileInfo(file).absolutePath()).constData(), O_RDONLY);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

bool SyncFile(const QString& file, QString& error) {
    const int fd = ::open(QFile::encodeName(file).constData(), O_RDONLY);
    const bool ok = fd >= 0 && ::fsync(fd) == 0;
    const int reason = errno;
    if (!ok) error = QStringLiteral("无法把 %1 写到磁盘上：%2").arg(file, SystemError());
    if (fd >= 0) ::close(fd);
    errno = reason;
    return ok;
}

// A new empty file readable by its owner only, from its first byte.
int CreateOwnerOnly(const QString& file, QString& error) {
    const int fd = ::open(QFile::encodeName(file).constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
    const int reason = errno;
    if (fd < 0) error = QStringLiteral("无法建立 %1：%2").arg(file, SystemError());
    errno = reason;
    return fd;
}

bool Exec(sqlite3* db, const char* sql, QString& error) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
    error = message ? QString::fromUtf8(message) : EngineError(db);
    sqlite3_free(message);
    return false;
}

quint32 BigEndian(const unsigned char* bytes, int count) {
    quint32 value = 0;
    for (int i = 0; i < count; ++i) value = (value << 8) | bytes[i];
    return value;
}

// The engine reads the pages missing from a cut-off file as if they were empty, and may find
// nothing wrong with them: the header's own size of the file is compared with the file's.
// `databaseSize` is how many of its bytes are the database (the engine never reads what a
// file holds past its last page).
BackupResult CheckHeader(const QString& file, qint64* databaseSize = nullptr) {
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) return Problem(BackupProblem::Unreadable, in.errorString());
    const QByteArray header = in.read(kHeaderSize);
    if (header.size() < kHeaderSize || std::memcmp(header.constData(), kMagic, sizeof kMagic) != 0)
        return Problem(BackupProblem::NotADatabase);
    const auto* bytes = reinterpret_cast<const unsigned char*>(header.constData());
    quint32 pageSize = BigEndian(bytes + 16, 2);
    if (pageSize == 1) pageSize = 65536;
    if (pageSize < 512 || (pageSize & (pageSize - 1)) != 0)
        return Problem(BackupProblem::NotADatabase);
    const qint64 size = in.size();
    // The page count in the header is current only when the change counter beside it matches.
    const bool countValid = std::memcmp(bytes + 24, bytes + 92, 4) == 0;
    const qint64 pages = countValid ? BigEndian(bytes + 28, 4) : 0;
    if (size % pageSize != 0 || size < pages * pageSize)
        return Problem(BackupProblem::Damaged, QStringLiteral("文件不完整"));
    if (databaseSize) *databaseSize = pages > 0 ? pages * pageSize : size;
    return {};
}

// Opens a file for reading only, so that nothing is written to it or beside it: no lock, no
// write-ahead log, no shared-memory file (the engine's "immutable" form).
sqlite3* OpenUntouched(const QString& file, QString& error) {
    const QString uri =
        QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath()).toString(QUrl::FullyEncoded) +
        QStringLiteral("?immutable=1");
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(uri.toUtf8().constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI,
                        nullptr) != SQLITE_OK) {
        error = EngineError(db);
        sqlite3_close_v2(db);
        return nullptr;
    }
    return db;
}

BackupResult ProblemOfEngine(sqlite3* db) {
    const int code = sqlite3_errcode(db) & 0xff;
    if (code == SQLITE_NOTADB) return Problem(BackupProblem::NotADatabase, EngineError(db));
    if (code == SQLITE_CORRUPT) return Problem(BackupProblem::Damaged, EngineError(db));
    return Problem(BackupProblem::Unreadable, EngineError(db));
}

// How much of a file the engine checks: every page, record and index entry against its
// table (integrity_check), or every page and record without the indexes' cross-check
// (quick_check), which is a tenth of the work on a school; or none, for a file whose pages
// were checked whole just before and written since by the program's own statements alone.
enum class Scrutiny { Whole, Quick, None };

BackupResult CheckIntegrity(sqlite3* db, Scrutiny scrutiny) {
    if (scrutiny == Scrutiny::None) return {};
    PreparedStatement stmt;
    QString error;
    if (!stmt.Prepare(db,
                      scrutiny == Scrutiny::Whole ? "PRAGMA integrity_check" : "PRAGMA quick_check",
                      error))
        return ProblemOfEngine(db);
    const int rc = sqlite3_step(stmt.get());
    if (rc != SQLITE_ROW) return ProblemOfEngine(db);
    const QString verdict =
        QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), 0)));
    if (verdict != QLatin1String("ok")) return Problem(BackupProblem::Damaged, verdict);
    return {};
}

// A view of the same name and columns reads like the table, and an "instead of" trigger
// makes it take appends: it is not the table, whatever it shows.
bool IsTable(sqlite3* db, const QString& name) {
    PreparedStatement stmt;
    QString error;
    return stmt.Prepare(db,
                        "select 1 from main.sqlite_master where type = 'table' and name = ? "
                        "collate nocase",
                        error) &&
           stmt.BindTexts({name}, error) && sqlite3_step(stmt.get()) == SQLITE_ROW;
}

BackupResult CheckTables(sqlite3* db) {
    for (const TableShape& shape : Tables()) {
        PreparedStatement stmt;
        QString error;
        if (!stmt.Prepare(db, "select name from pragma_table_info(?)", error) ||
            !stmt.BindTexts({QString::fromLatin1(shape.name)}, error))
            return ProblemOfEngine(db);
        QStringList columns;
        while (sqlite3_step(stmt.get()) == SQLITE_ROW)
            columns << QString::fromUtf8(
                reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), 0)));
        BackupResult result;
        if (columns.isEmpty()) {
            result.problem = BackupProblem::MissingTable;
        } else if (!IsTable(db, QString::fromLatin1(shape.name))) {
            result.problem = BackupProblem::MissingTable;
            result.detail =
                QStringLiteral("%1 is a view, not a table").arg(QLatin1String(shape.name));
        } else if (columns.size() != shape.columns.size() ||
                   !std::equal(columns.begin(), columns.end(), shape.columns.begin(),
                               [](const QString& a, const QString& b) {
                                   return a.compare(b, Qt::CaseInsensitive) == 0;
                               })) {
            result.problem = BackupProblem::ColumnOrder;
            result.detail = columns.join(QStringLiteral(", "));
        }
        if (!result.ok()) {
            result.table = QString::fromLatin1(shape.name);
            return result;
        }
    }
    return {};
}

bool CountRecords(sqlite3* db, RecordCounts& counts, QString& error) {
    qint64* targets[] = {&counts.classes, &counts.students, &counts.scores, &counts.prizes};
    for (int i = 0; i < 4; ++i) {
        PreparedStatement stmt;
        if (!stmt.Prepare(db, QByteArray("select count(*) from ") + kCounted[i], error))
            return false;
        if (sqlite3_step(stmt.get()) != SQLITE_ROW) {
            error = EngineError(db);
            return false;
        }
        *targets[i] = sqlite3_column_int64(stmt.get(), 0);
    }
    return true;
}

BackupResult CheckOpenFile(sqlite3* db, const QString& password,
                           Scrutiny scrutiny = Scrutiny::Whole) {
    BackupResult result = CheckIntegrity(db, scrutiny);
    if (result.ok()) result = CheckTables(db);
    QString error;
    if (result.ok() && !PasswordOpensGate(db, password, error))
        result = Problem(BackupProblem::WrongPassword, error);
    if (result.ok() && !CountRecords(db, result.counts, error))
        result = Problem(BackupProblem::Damaged, error);
    if (result.ok() && !FindSchemaDifferences(db, result.findings, error))
        result = ProblemOfEngine(db);
    return result;
}

// Copies the database behind `source` into a new file `target` through the engine's online
// backup: one step under one read transaction, so a writer elsewhere neither disturbs it nor
// waits for it. The copy is then put in rollback-journal mode, so it is one file on its own.
bool CopyWithEngine(sqlite3* source, const QString& target, QString& error) {
    const int fd = CreateOwnerOnly(target, error);
    if (fd < 0) return false;
    ::close(fd);
    sqlite3* dest = nullptr;
    if (const int rc = sqlite3_open_v2(QFile::encodeName(target).constData(), &dest,
                                       SQLITE_OPEN_READWRITE, nullptr);
        rc != SQLITE_OK) {
        error = EngineError(dest);
        KeepEngineReason(dest, rc);
        sqlite3_close_v2(dest);
        return false;
    }
    bool ok = false;
    int rc = SQLITE_OK;
    if (sqlite3_backup* backup = sqlite3_backup_init(dest, "main", source, "main")) {
        rc = sqlite3_backup_step(backup, -1);
        sqlite3_backup_finish(backup);
        ok = rc == SQLITE_DONE;
        if (!ok) error = QString::fromUtf8(sqlite3_errstr(rc));
    } else {
        rc = sqlite3_errcode(dest);
        error = EngineError(dest);
    }
    if (ok && !Exec(dest, "PRAGMA journal_mode=DELETE", error)) {
        ok = false;
        rc = sqlite3_errcode(dest);
    }
    if (!ok) KeepEngineReason(dest, rc);
    const int reason = errno;
    sqlite3_close_v2(dest);
    errno = reason;
    return ok && SyncFile(target, error);
}

// Snapshots the database behind `source` to `target`: written under a name of its own,
// checked (when `check`), and only then renamed to `target`.
BackupResult SnapshotFrom(sqlite3* source, const QString& target, const QString& password,
                          bool check = true) {
    QString error;
    const QString folder = QFileInfo(target).absolutePath();
    if (!MakeFolder(folder, error)) return Refused(error);
    // Another copy of the program writing into this folder finishes first: its working file
    // is never removed under it.
    const base::FolderLock lock(folder);
    const QString partial = target + QLatin1String(kPartialSuffix);
    RemoveWithCompanions(partial);
    if (!CopyWithEngine(source, partial, error)) {
        BackupResult failed = Refused(error);
        RemoveWithCompanions(partial);
        return failed;
    }
    BackupResult result = check ? CheckDatabaseFile(partial, password) : BackupResult{};
    if (result.ok() && ::rename(QFile::encodeName(partial).constData(),
                                QFile::encodeName(target).constData()) != 0)
        result = Refused(QStringLiteral("无法写入 %1：%2").arg(target, SystemError()));
    if (!result.ok()) {
        RemoveWithCompanions(partial);
        return result;
    }
    SyncFolder(target);
    result.file = target;
    result.modified = QFileInfo(target).lastModified();
    return result;
}

// The database file opened for a snapshot, once its password gate opens.
sqlite3* OpenDatabase(const QString& file, const QString& password, BackupResult& result) {
    if (!QFileInfo::exists(file)) {
        result = Problem(BackupProblem::Unreadable, QStringLiteral("没有文件 %1").arg(file));
        return nullptr;
    }
    QString error;
    sqlite3* db = OpenFile(file, false, error);
    if (!db) {
        result = Problem(BackupProblem::Unreadable, error);
        return nullptr;
    }
    if (!PasswordOpensGate(db, password, error)) {
        const int code = sqlite3_errcode(db) & 0xff;
        result = code == SQLITE_NOTADB || code == SQLITE_CORRUPT || code == SQLITE_BUSY
                     ? ProblemOfEngine(db)
                     : Problem(BackupProblem::WrongPassword, error);
        sqlite3_close_v2(db);
        return nullptr;
    }
    return db;
}

// When the database was last written; the latest changes may still stand in its log.
QDateTime LastWritten(const QString& database) {
    const QFileInfo file(database);
    const QFileInfo log(database + QStringLiteral("-wal"));
    return log.exists() && log.size() > 0 ? std::max(file.lastModified(), log.lastModified())
                                          : file.lastModified();
}

QString SnapshotName(const QDateTime& when, const QString& reason) {
    QString stamp = when.toString(QLatin1String(kStampFormat));
    if (!reason.isEmpty()) stamp += u'-' + reason;
    return QString::fromLatin1(kSnapshotPattern).arg(stamp);
}

// Removes the oldest snapshots whose names match `pattern` beyond the newest `keep`; the
// names sort by their time.
void KeepNewest(const QString& folder, const QRegularExpression& pattern, int keep) {
    QStringList names;
    for (const QString& name : QDir(folder).entryList(QDir::Files, QDir::Name))
        if (pattern.match(name).hasMatch()) names << name;
    while (names.size() > keep) QFile::remove(folder + u'/' + names.takeFirst());
}

QRegularExpression ReasonPattern(const QString& reason) {
    return QRegularExpression(
        QStringLiteral(R"(^Status-\d{8}-\d{6}-%1\.db$)").arg(QRegularExpression::escape(reason)));
}

// A snapshot into Backups under the first name from `when` on that is free (`reason` empty
// for the daily kind), the older ones of its kind beyond kSnapshotsKept removed. The name is
// chosen and taken under the folder's lock: two snapshots of one second, by this process or
// another, each keep their own.
BackupResult SnapshotIntoFolder(const QString& database, sqlite3* source, QDateTime when,
                                const QString& reason, const QString& password, bool check) {
    const QString folder = BackupsFolderOf(database);
    QString error;
    if (!MakeFolder(folder, error)) return Refused(error);
    const base::FolderLock lock(folder);
    RemoveLeftoversOf(database);
    while (QFileInfo::exists(folder + u'/' + SnapshotName(when, reason))) when = when.addSecs(1);
    BackupResult result =
        SnapshotFrom(source, folder + u'/' + SnapshotName(when, reason), password, check);
    if (result.ok())
        KeepNewest(folder,
                   reason.isEmpty() ? QRegularExpression{QLatin1String(kDailyName)}
                                    : ReasonPattern(reason),
                   kSnapshotsKept);
    return result;
}

BackupResult SnapshotBefore(const QString& database, sqlite3* source, const QString& reason,
                            const QString& password) {
    // Taken to undo a change, not to be handed on: it is not checked, so that even a damaged
    // database can be replaced (and is kept as it was).
    return SnapshotIntoFolder(database, source, QDateTime::currentDateTime(), reason, password,
                              false);
}

// A byte copy of the file chosen to restore, beside the database, of its first `size` bytes:
// the bytes that are checked are the bytes the restored database is built from.
bool CopyBytes(const QString& from, const QString& to, qint64 size, QString& error) {
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly)) {
        error = in.errorString();
        return false;
    }
    const int fd = CreateOwnerOnly(to, error);
    if (fd < 0) return false;
    bool ok = true;
    for (qint64 left = size; ok && left > 0; left -= kCopyChunk) {
        const QByteArray chunk = in.read(std::min(left, kCopyChunk));
        ok = !chunk.isEmpty();
        for (qsizetype done = 0; ok && done < chunk.size();) {
            const ssize_t n =
                ::write(fd, chunk.constData() + done, static_cast<size_t>(chunk.size() - done));
            ok = n > 0;
            done += n;
        }
    }
    if (!ok) error = QStringLiteral("无法复制 %1：%2").arg(from, SystemError());
    ok = ok && ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// A connection that holds the database alone: in exclusive locking mode its first read takes
// the file's exclusive lock, which fails while any other connection, of any process, has the
// file open. Its write-ahead log lives in its own memory, and it never removes the log by
// name when it closes (the name may by then belong to the new file).
// The locking mode must come before anything else touches the file: even setting the
// synchronous mode opens the WAL the shared way.
sqlite3* HoldAlone(const QString& file, BackupResult& result) {
    QString error;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(file).constData(), &db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        result = Problem(BackupProblem::Unreadable, EngineError(db));
        sqlite3_close_v2(db);
        return nullptr;
    }
    int persist = 1;
    sqlite3_file_control(db, "main", SQLITE_FCNTL_PERSIST_WAL, &persist);
    sqlite3_busy_timeout(db, kHoldWaitMs);
    if (!Exec(db, "PRAGMA locking_mode=EXCLUSIVE", error) ||
        !Exec(db, "PRAGMA synchronous=FULL", error) ||
        !Exec(db, "select count(*) from sqlite_master", error)) {
        const int code = sqlite3_errcode(db) & 0xff;
        result = code == SQLITE_BUSY || code == SQLITE_LOCKED ? Problem(BackupProblem::InUse, error)
                                                              : ProblemOfEngine(db);
        sqlite3_close_v2(db);
        return nullptr;
    }
    return db;
}

// Whether a checked file holds the program's schema alone (a file that cannot be read so is
// taken as one that does not).
bool HoldsTheProgramsSchemaAlone(const QString& file) {
    QString error;
    sqlite3* db = OpenUntouched(file, error);
    bool alone = false;
    if (db && !data::HoldsTheProgramsSchemaAlone(db, alone, error)) alone = false;
    sqlite3_close_v2(db);
    return alone;
}

BackupResult CheckFile(const QString& file, const QString& password, Scrutiny scrutiny) {
    if (!QFileInfo(file).isFile())
        return Problem(BackupProblem::Unreadable, QStringLiteral("没有文件 %1").arg(file));
    BackupResult result = CheckHeader(file);
    if (!result.ok()) return result;
    QString error;
    sqlite3* db = OpenUntouched(file, error);
    if (!db) return Problem(BackupProblem::Unreadable, error);
    result = CheckOpenFile(db, password, scrutiny);
    sqlite3_close_v2(db);
    result.modified = QFileInfo(file).lastModified();
    return result;
}

}  // namespace

QString BackupsFolderOf(const QString& database) {
    return QFileInfo(database).absolutePath() + u'/' + QLatin1String(kBackupsFolder);
}

QString BackupsFolder() { return BackupsFolderOf(DatabaseFile()); }

BackupResult CheckDatabaseFile(const QString& file, const QString& password) {
    return CheckFile(file, password, Scrutiny::Whole);
}

bool CheckFileHistory(const QString& file, HistoryChain& chain, QString& error) {
    chain = {};
    sqlite3* db = OpenUntouched(file, error);
    if (!db) return false;
    PreparedStatement stmt;
    bool ok = stmt.Prepare(db,
                           "select 1 from pragma_table_info('history_Form') where name = "
                           "'history_Hash'",
                           error);
    if (ok && sqlite3_step(stmt.get()) == SQLITE_ROW) ok = CheckHistoryChain(db, chain, error);
    sqlite3_close_v2(db);
    return ok;
}

BackupResult FileBackups::Check() const {
    BackupResult result;
    sqlite3* db = OpenDatabase(file_, password_, result);
    if (!db) return result;
    result = CheckOpenFile(db, password_);
    sqlite3_close_v2(db);
    result.modified = LastWritten(file_);
    return result;
}

BackupResult FileBackups::Count() const {
    BackupResult result;
    sqlite3* db = OpenDatabase(file_, password_, result);
    if (!db) return result;
    QString error;
    if (!CountRecords(db, result.counts, error)) result = ProblemOfEngine(db);
    sqlite3_close_v2(db);
    result.modified = LastWritten(file_);
    return result;
}

BackupResult FileBackups::Snapshot(const QString& target) const {
    BackupResult result;
    sqlite3* db = OpenDatabase(file_, password_, result);
    if (!db) return result;
    RemoveLeftoversOf(file_);
    result = SnapshotFrom(db, target, password_);
    sqlite3_close_v2(db);
    return result;
}

void RemoveLeftovers() { RemoveLeftoversOf(DatabaseFile()); }

void RemoveLeftoversOf(const QString& database) {
    const QString beside = QFileInfo(database).absolutePath();
    // A restore or a copy at work in another process holds the folder: its file is its own.
    const base::FolderLock data(beside, base::FolderLock::DontWait);
    if (!data.busy())
        base::RemoveLeftovers(beside, QRegularExpression(QLatin1String(kStagedDatabases)));
    const base::FolderLock backups(BackupsFolderOf(database), base::FolderLock::DontWait);
    if (!backups.busy())
        base::RemoveLeftovers(BackupsFolderOf(database),
                              QRegularExpression(QLatin1String(kPartialSnapshots)));
}

BackupResult FileBackups::Daily(const QDateTime& now) const {
    const QString folder = BackupsFolderOf(file_);
    QString error;
    if (!MakeFolder(folder, error)) return Refused(error);
    // A desk signing in at the same moment makes the day's snapshot or finds it made.
    const base::FolderLock lock(folder);
    const QRegularExpression daily{QLatin1String(kDailyName)};
    const QString today =
        QStringLiteral("Status-%1-").arg(now.toString(QStringLiteral("yyyyMMdd")));
    for (const QString& name : QDir(folder).entryList(QDir::Files))
        if (name.startsWith(today) && daily.match(name).hasMatch()) return {};
    return IntoBackups(now);
}

BackupResult FileBackups::IntoBackups(const QDateTime& now) const {
    BackupResult result;
    sqlite3* db = OpenDatabase(file_, password_, result);
    if (!db) return result;
    result = SnapshotIntoFolder(file_, db, now, {}, password_, true);
    sqlite3_close_v2(db);
    return result;
}

BackupResult FileBackups::BeforeChange(const QString& reason) const {
    BackupResult result;
    sqlite3* db = OpenDatabase(file_, password_, result);
    if (!db) return result;
    result = SnapshotBefore(file_, db, reason, password_);
    sqlite3_close_v2(db);
    return result;
}

BackupResult FileBackups::Restore(const QString& file, const RestoreQuestion& ask) const {
    const QString& current = file_;
    const QString& password = password_;
    if (QFileInfo::exists(current) &&
        QFileInfo(file).canonicalFilePath() == QFileInfo(current).canonicalFilePath())
        return Problem(BackupProblem::SameFile);
    // What its first bytes tell is told before anything is copied; the copy is checked whole.
    if (!QFileInfo(file).isFile())
        return Problem(BackupProblem::Unreadable, QStringLiteral("没有文件 %1").arg(file));
    qint64 size = 0;
    BackupResult restored = CheckHeader(file, &size);
    if (!restored.ok()) return restored;

    QString error;
    if (!MakeFolder(QFileInfo(current).absolutePath(), error)) return Refused(error);
    RemoveLeftoversOf(current);
    // A second restore or a copy into the same folder waits for this one.
    const base::FolderLock lock(QFileInfo(current).absolutePath());
    const QString copied = current + QLatin1String(kCopiedSuffix);
    const QString staged = current + QLatin1String(kStagedSuffix);
    RemoveWithCompanions(copied);
    RemoveWithCompanions(staged);
    if (!CopyBytes(file, copied, size, error)) {
        RemoveWithCompanions(copied);
        return Problem(BackupProblem::Failed, error);
    }
    // The one check of the chosen file, made on the bytes that are restored; the question
    // shows its findings and the chosen file's own date.
    restored = CheckDatabaseFile(copied, password);
    restored.modified = QFileInfo(file).lastModified();
    if (restored.ok() && ask && !ask(restored)) restored = Problem(BackupProblem::Declined);
    // The chosen file's records go into a database the program makes itself, and that one is
    // checked again before it takes the name: nothing of the file's own schema comes along.
    // A file that holds the program's schema and nothing besides is already that database
    // but for what the program works out from the rows: the checked copy itself is made it.
    // The rows it holds were checked whole in the chosen file and its indexes were sorted from
    // them just now: its pages and records, its tables, gate, counts and schema are checked,
    // not every index entry again. The chosen file's checked copy, made the database in place,
    // gets the same checks but for its pages, checked whole moments before.
    if (restored.ok()) {
        QList<SchemaFinding> leftOut;
        for (const SchemaFinding& finding : restored.findings)
            if (finding.kind != SchemaFinding::Kind::Missing) leftOut << finding;
        const QJsonObject note{
            {QStringLiteral("classes"), restored.counts.classes},
            {QStringLiteral("students"), restored.counts.students},
            {QStringLiteral("scores"), restored.counts.scores},
            {QStringLiteral("prizes"), restored.counts.prizes},
            {QStringLiteral("modified"),
             QFileInfo(file).lastModified().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))}};
        const QString from = QFileInfo(file).absoluteFilePath();
        bool made = false;
        const bool alone = HoldsTheProgramsSchemaAlone(copied);
        if (alone) {
            made = ::rename(QFile::encodeName(copied).constData(),
                            QFile::encodeName(staged).constData()) == 0;
            if (!made) error = QStringLiteral("无法写入 %1：%2").arg(staged, SystemError());
            made = made && AdoptFile(staged, from, note, ProgramsFigures(), error);
        } else {
            made = BuildFromFile(copied, staged, from, note, error);
        }
        if (!made) {
            restored = Problem(BackupProblem::Failed, error);
        } else {
            const BackupResult built =
                CheckFile(staged, password, alone ? Scrutiny::None : Scrutiny::Quick);
            if (!built.ok() || !built.findings.isEmpty() || built.counts != restored.counts ||
                !HoldsTheProgramsSchemaAlone(staged))
                restored = Problem(
                    BackupProblem::Failed,
                    QStringLiteral("用这个文件建立的数据库没有通过检查（%1）").arg(built.detail));
            restored.findings = leftOut;
        }
    }
    RemoveWithCompanions(copied);
    if (!restored.ok()) {
        RemoveWithCompanions(staged);
        return restored;
    }

    CloseIdleConnection();
    if (OpenConnections() > 0) {
        RemoveWithCompanions(staged);
        return Problem(BackupProblem::InUse, QStringLiteral("本程序还有一个语句没有结束"));
    }
    sqlite3* hold = nullptr;
    QString replaced;
    // With no database at all (lost, or moved away because it was damaged) the copy simply
    // takes the name.
    if (QFileInfo::exists(current)) {
        BackupResult step;
        hold = HoldAlone(current, step);
        if (!hold && step.problem != BackupProblem::InUse)
            step = Problem(BackupProblem::Failed,
                           QStringLiteral("数据库本身打不开（%1）").arg(step.detail));
        if (hold) {
            step = SnapshotBefore(current, hold, QStringLiteral("restore"), password);
            replaced = step.file;
            // Whatever stopped it, it was the database's snapshot that failed, not the file's.
            if (!step.ok() && step.problem != BackupProblem::Failed)
                step = Problem(BackupProblem::Failed,
                               QStringLiteral("无法给数据库本身存快照（%1）").arg(step.detail));
        }
        // Everything into the old file itself and its log emptied, then the log's names
        // removed: killed from here on, the old file stands whole on its own, and no frame of
        // its log can be read into the new one.
        int logFrames = -1;
        if (step.ok() && (sqlite3_wal_checkpoint_v2(hold, nullptr, SQLITE_CHECKPOINT_TRUNCATE,
                                                    &logFrames, nullptr) != SQLITE_OK ||
                          logFrames > 0))
            step = Problem(BackupProblem::Failed, EngineError(hold));
        if (!step.ok()) {
            sqlite3_close_v2(hold);
            RemoveWithCompanions(staged);
            return step;
        }
        for (const char* suffix : {"-wal", "-shm", "-journal"})
            QFile::remove(current + QLatin1String(suffix));
    }
    const bool renamed = ::rename(QFile::encodeName(staged).constData(),
                                  QFile::encodeName(current).constData()) == 0;
    if (!renamed) error = QStringLiteral("无法替换 %1：%2").arg(current, SystemError());
    SyncFolder(current);
    if (hold) sqlite3_close_v2(hold);
    if (!renamed) {
        RemoveWithCompanions(staged);
        return Problem(BackupProblem::Failed, error);
    }
    restored.file = replaced;
    restored.modified = QFileInfo(current).lastModified();
    return restored;
}

}  // namespace data
