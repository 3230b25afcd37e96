#include "data/connection.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <array>
#include <optional>
#include <utility>

#include "data/connectionwatch.h"
#include "data/detail.h"
#include "data/failure.h"
#include "data/gate.h"
#include "data/history.h"
#include "data/schemacheck.h"

namespace data {

namespace {

// The status of the statement that first meets a replaced file; it runs on no file at all.
constexpr auto kReplacedFile = "the database file was replaced while the program ran";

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

// What tells the file at a path from another one put there: which file it is, when it last
// changed, and how far its write-ahead log has been copied into it. The engine writes into the
// file itself only when it copies the log there (a checkpoint), so a file that changed while
// the log's copy state stood still was written by someone else: copied over.
struct FileMark {
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    mode_t mode = 0;
    struct timespec modified {};
    struct timespec changed {};
};

bool Mark(const QString& file, FileMark& mark) {
    struct stat st {};
    if (::stat(QFile::encodeName(file).constData(), &st) != 0) return false;
    mark = {st.st_dev, st.st_ino, st.st_size, st.st_mode, st.st_mtim, st.st_ctim};
    return true;
}

bool SameFile(const FileMark& a, const FileMark& b) { return a.dev == b.dev && a.ino == b.ino; }

bool SameTime(const struct timespec& a, const struct timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// The status-change time moves with the bytes of a copy that puts the old modification time
// back, and also with a change of the file's permissions alone (chmod 444 makes the school
// read-only, it replaces nothing): a file of the same size and modification time whose mode
// changed kept its contents.
bool SameContent(const FileMark& a, const FileMark& b) {
    return a.size == b.size && SameTime(a.modified, b.modified) &&
           (SameTime(a.changed, b.changed) || a.mode != b.mode);
}

// Every part of the mark as it was, the mode and status-change time included.
bool Unchanged(const FileMark& a, const FileMark& b) {
    return a.size == b.size && a.mode == b.mode && SameTime(a.modified, b.modified) &&
           SameTime(a.changed, b.changed);
}

// Holding one idle connection per file keeps the engine from checkpointing and removing the
// WAL every time a statement's own connection closes. When the file at its path is replaced
// (moved over, or copied over), the WAL it holds belongs to the file that is gone: it is
// dropped without writing that WAL anywhere, and the WAL and its index are removed, so that
// no later connection lays the old file's pages over the new one.
class IdleConnection {
    // The log's copy state (LogState).
    using LogBytes = std::array<unsigned char, 16>;

  public:
    void KeepOpen(const QString& file) {
        FileMark mark;
        if (Mark(file, mark)) KeepOpen(file, mark);
    }
    // The same, with the file's mark just taken by the caller.
    void KeepOpen(const QString& file, const FileMark& mark) {
        if (db_ && file == file_ && SameFile(mark, mark_)) {
            // Nothing moved since the pair was taken: taking it again would give the same.
            if (Unchanged(mark, mark_) && logState_ && LogState() == logState_) return;
            Remember();
            return;
        }
        Drop();
        QString error;
        db_ = OpenFile(file, false, error);
        if (!db_) return;
        // A first read opens the WAL and its index, which stay open with the connection.
        sqlite3_exec(db_, "select count(*) from sqlite_master", nullptr, nullptr, nullptr);
        file_ = file;
        mark_ = mark;
        logState_.reset();
        Remember();
        haveWal_ = Mark(file + QLatin1String("-wal"), wal_);
        haveIndex_ = Mark(file + QLatin1String("-shm"), index_);
    }
    ~IdleConnection() { Drop(); }

    // Whether this connection holds `file` and its log's copy state stands as it was last
    // taken: what KeepOpen would then leave as it is.
    bool LogUnchanged(const QString& file) const {
        return db_ && file == file_ && LogState() == logState_;
    }

    // Whether the file at `file` is no longer the one this connection opened; the first time
    // it is seen the connection is dropped as said above.
    bool Replaced(const QString& file) {
        FileMark now;
        return Mark(file, now) && Replaced(file, now);
    }
    // The same, with the file's mark just taken by the caller.
    bool Replaced(const QString& file, const FileMark& now) {
        if (!db_ || file != file_) return false;
        const bool moved = !SameFile(now, mark_);
        if (!moved && (SameContent(now, mark_) || !WrittenBySomeoneElse())) return false;
        Forget();
        return true;
    }

    // Writes every change into the file itself and empties the write-ahead log, so that the
    // file alone holds the records; only while the file is still the one that was opened.
    void Settle() {
        if (!db_ || Replaced(file_)) return;
        sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    }

    void Drop() {
        if (db_ && Replaced(file_)) return;
        if (db_) sqlite3_close_v2(db_);
        db_ = nullptr;
    }

  private:
    // The log's salts and how far it has been copied into the file (the WAL index header and
    // its checkpoint information, whose layout the engine documents); nothing when the file
    // keeps no WAL index.
    std::optional<LogBytes> LogState() const {
        sqlite3_file* file = nullptr;
        if (sqlite3_file_control(db_, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK ||
            !file || !file->pMethods || file->pMethods->iVersion < 2)
            return std::nullopt;
        void volatile* region = nullptr;
        if (file->pMethods->xShmMap(file, 0, kIndexPage, 0, &region) != SQLITE_OK || !region)
            return std::nullopt;
        const auto* bytes = static_cast<const volatile unsigned char*>(region);
        LogBytes state{};
        std::size_t at = 0;
        for (const auto& [offset, length] : kLogStateBytes)
            for (int i = 0; i < length; ++i) state[at++] = bytes[offset + i];
        return state;
    }

    // The file's WAL index, locked against checkpoints; null when there is none or a
    // checkpoint runs now.
    sqlite3_file* LockCheckpoints() const {
        sqlite3_file* file = nullptr;
        if (sqlite3_file_control(db_, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK ||
            !file || !file->pMethods || file->pMethods->iVersion < 2)
            return nullptr;
        if (file->pMethods->xShmLock(file, kCheckpointLock, 1,
                                     SQLITE_SHM_LOCK | SQLITE_SHM_EXCLUSIVE) != SQLITE_OK)
            return nullptr;
        return file;
    }
    static void UnlockCheckpoints(sqlite3_file* file) {
        file->pMethods->xShmLock(file, kCheckpointLock, 1,
                                 SQLITE_SHM_UNLOCK | SQLITE_SHM_EXCLUSIVE);
    }

    // Takes the file's mark and its log's copy state as one, while no checkpoint runs: a
    // checkpoint that ended between the two readings would leave a mark older than the state
    // it recorded, and its writes would later look like someone else's. While a checkpoint
    // runs, what was taken before stays: an older pair still agrees with itself.
    void Remember() {
        sqlite3_file* file = LockCheckpoints();
        if (!file) return;
        FileMark mark;
        if (Mark(file_, mark)) {
            mark_ = mark;
            logState_ = LogState();
        }
        UnlockCheckpoints(file);
    }

    // Whether the file changed while its log's copy state stood still, asked while no
    // checkpoint runs: one that runs writes the file before it records how far it got.
    bool WrittenBySomeoneElse() {
        if (!logState_) return false;  // no WAL index was open to lock
        sqlite3_file* file = LockCheckpoints();
        if (!file) return false;
        FileMark now;
        const bool changed = Mark(file_, now) && !SameContent(now, mark_);
        const std::optional<LogBytes> log = LogState();
        UnlockCheckpoints(file);
        return changed && log && logState_ && *log == *logState_;
    }

    void Forget() {
        sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        sqlite3_close_v2(db_);
        db_ = nullptr;
        // Only the very WAL and index this connection opened: any other is a new file's own.
        FileMark now;
        const QString wal = file_ + QLatin1String("-wal");
        const QString index = file_ + QLatin1String("-shm");
        if (haveWal_ && Mark(wal, now) && SameFile(now, wal_)) QFile::remove(wal);
        if (haveIndex_ && Mark(index, now) && SameFile(now, index_)) QFile::remove(index);
    }

    static constexpr int kIndexPage = 32768;
    // The lock of the WAL index that a checkpoint holds while it runs.
    static constexpr int kCheckpointLock = 1;
    // The salts (bytes 32 to 39 of the index header), the frames copied and the frames tried
    // (bytes 96 and 128, in the checkpoint information after the two header copies).
    static constexpr std::pair<int, int> kLogStateBytes[] = {{32, 8}, {96, 4}, {128, 4}};

    sqlite3* db_ = nullptr;
    QString file_;
    FileMark mark_;
    std::optional<LogBytes> logState_;
    bool haveWal_ = false;
    bool haveIndex_ = false;
    FileMark wal_;
    FileMark index_;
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

// At the first open of a file in this process (again after the file at that path is
// replaced, by a restore, say), the program's triggers and indexes are checked and put back
// where missing or changed, and a file made before the history gets it; what is not the
// program's is left as it is (the start tells it). A file that cannot take them now (locked
// meanwhile) is tried again on the next open; one that can never take them (read-only) is not.
void EnsureSchema(sqlite3* db, const QString& file) {
    static QSet<QString> ready;
    struct stat st {};
    if (::stat(QFile::encodeName(file).constData(), &st) != 0) return;
    const QString identity = QStringLiteral("%1:%2:%3").arg(st.st_dev).arg(st.st_ino).arg(file);
    if (ready.contains(identity)) return;
    QString error;
    QList<SchemaFinding> repaired;
    if (RepairSchema(db, repaired, error) || !DatabaseWritable(file)) ready.insert(identity);
}

// A file put back by hand from a copy kept in another journal mode is turned into WAL mode, in
// which a reader never waits for a writer and a writer never waits for readers. Asked of the
// open connection once it has read the file (the engine knows the mode then, and asking reads
// nothing); while another connection has the file open the other way the change is refused,
// and the next open tries again.
void KeepInWalMode(sqlite3* db) {
    if (sqlite3_db_readonly(db, "main") != 0) return;
    PreparedStatement mode;
    QString error;
    if (!mode.Prepare(db, "PRAGMA journal_mode", error) || sqlite3_step(mode.get()) != SQLITE_ROW)
        return;
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(mode.get(), 0));
    if (text && qstricmp(text, "wal") == 0) return;
    sqlite3_reset(mode.get());
    sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
}

}  // namespace

void SettleDatabase() { Idle().Settle(); }

int OpenConnections() { return LiveConnections(); }

namespace {

// A connection kept open for the next statement, and what it was opened on: the file at its
// path then, and whether the file could be written.
struct KeptConnection {
    QString text;
    std::shared_ptr<Connection> connection;
    FileMark mark;
    bool writable = false;
};

// The connections of this thread kept open between statements, each with its statements
// prepared (an SQLite connection belongs to the thread that uses it). One is free when
// nothing but the list holds it: no statement, row set or transaction.
class KeptConnections {
  public:
    ~KeptConnections() { Clear(); }

    // A free connection to the file of `text` that is still the one it was opened on, in the
    // same mode; one that no longer is, is let go.
    std::shared_ptr<Connection> Take(const QString& text, const QString& file, bool present,
                                     const FileMark& now) {
        const bool writable = present && DatabaseWritable(file);
        for (auto it = kept_.begin(); it != kept_.end();) {
            if (it->text != text) {
                ++it;
                continue;
            }
            if (!present || !SameFile(now, it->mark) || it->writable != writable ||
                it->connection->Failed()) {
                Forget(*it);
                it = kept_.erase(it);
                continue;
            }
            if (it->connection.use_count() == 1 && sqlite3_get_autocommit(it->connection->handle()))
                return it->connection;
            ++it;
        }
        return nullptr;
    }

    // The same, without a look at the file: taken while the watch heard nothing of the file
    // since the last look and the idle connection finds the log's copy state as it was then,
    // so that the look would find all of it as it was.
    std::shared_ptr<Connection> TakeUnlooked(const QString& text, const QString& file) {
        FileWatch* watch = WatchOf(file);
        if (!watch || !watch->Quiet(file) || !Idle().LogUnchanged(file)) return nullptr;
        for (const KeptConnection& kept : kept_) {
            if (kept.text == text && !kept.connection->Failed() &&
                kept.connection.use_count() == 1 &&
                sqlite3_get_autocommit(kept.connection->handle()))
                return kept.connection;
        }
        return nullptr;
    }

    // From now on, whatever happens to `file` is heard; called before the look at it.
    void Watch(const QString& file) {
        FileWatch* watch = WatchOf(file);
        if (!watch) {
            if (watches_.size() >= kKept) watches_.erase(watches_.begin());
            watches_.push_back({file, std::make_unique<FileWatch>()});
            watch = watches_.back().second.get();
        }
        watch->Arm(file);
    }

    void Keep(const QString& text, const QString& file, const std::shared_ptr<Connection>& c) {
        KeptConnection kept{text, c, {}, DatabaseWritable(file)};
        if (!Mark(file, kept.mark)) return;
        if (kept_.size() >= kKept) {
            Forget(kept_.front());
            kept_.erase(kept_.begin());
        }
        kept_.push_back(std::move(kept));
    }

    // Lets go every connection to `file`: the file at its path is another now, and the log
    // they know is not its own, so none of them writes it anywhere when it closes.
    void Replaced(const QString& file) {
        for (auto it = kept_.begin(); it != kept_.end();) {
            if (ParsedFile(it->text) != file) {
                ++it;
                continue;
            }
            sqlite3_db_config(it->connection->handle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1,
                              nullptr);
            it = kept_.erase(it);
        }
        if (FileWatch* watch = WatchOf(file)) watch->Disarm();
    }

    void Clear() {
        for (KeptConnection& kept : kept_) Forget(kept);
        kept_.clear();
        watches_.clear();
    }

  private:
    FileWatch* WatchOf(const QString& file) {
        for (auto& [watched, watch] : watches_)
            if (watched == file) return watch.get();
        return nullptr;
    }
    static QString ParsedFile(const QString& text) {
        ConnectionParts parts;
        return ParseConnectionText(text, parts) ? parts.file : QString();
    }
    // The list's hold goes; whoever still holds the connection (a row set) closes it.
    static void Forget(KeptConnection& kept) { kept.connection.reset(); }

    // Enough for a grid's row set, a lookup and a transaction at once.
    static constexpr std::size_t kKept = 4;
    std::vector<KeptConnection> kept_;
    // A watch of each file kept connections were taken for lately.
    std::vector<std::pair<QString, std::unique_ptr<FileWatch>>> watches_;
};

KeptConnections& Kept() {
    thread_local KeptConnections kept;
    return kept;
}

}  // namespace

void CloseIdleConnection() {
    Kept().Clear();
    Idle().Drop();
}

std::shared_ptr<Connection> Connection::Open(const QString& connectionText, FailureSink error) {
    return OpenFor(connectionText, false, error);
}

std::shared_ptr<Connection> Connection::OpenForReading(const QString& connectionText,
                                                       FailureSink error) {
    return OpenFor(connectionText, true, error);
}

namespace {

// A kept connection shows a teacher that teacher's classes only, whoever it served before; one
// that cannot be brought to it is not kept.
std::shared_ptr<Connection> BroughtToNarrowing(const std::shared_ptr<Connection>& kept,
                                               const QString& connectionText, FailureSink error) {
    if (NarrowFile(*kept, connectionText, error)) return kept;
    kept->MarkFailed();
    return nullptr;
}

}  // namespace

std::shared_ptr<Connection> Connection::OpenFor(const QString& connectionText, bool keep,
                                                FailureSink error) {
    ConnectionParts parts;
    if (!ParseConnectionText(connectionText, parts)) {
        error = Failure(QStringLiteral("malformed connection text"));
        return nullptr;
    }
    if (keep) {
        if (std::shared_ptr<Connection> kept = Kept().TakeUnlooked(connectionText, parts.file))
            return BroughtToNarrowing(kept, connectionText, error);
        Kept().Watch(parts.file);
    }
    // One look at the file serves every question asked of it before a statement.
    FileMark now;
    const bool present = Mark(parts.file, now);
    if (present && Idle().Replaced(parts.file, now)) {
        Kept().Replaced(parts.file);
        error = Failure(FailureKind::Replaced, QString::fromLatin1(kReplacedFile));
        return nullptr;
    }
    if (std::shared_ptr<Connection> kept =
            keep ? Kept().Take(connectionText, parts.file, present, now) : nullptr) {
        Idle().KeepOpen(parts.file, now);
        return BroughtToNarrowing(kept, connectionText, error);
    }
    sqlite3* db = OpenFile(parts.file, false, error);
    if (!db) return nullptr;
    auto connection = std::make_shared<Connection>(db);
    if (!PasswordOpensGate(db, parts.password, error)) return nullptr;
    KeepInWalMode(db);
    EnsureSchema(db, parts.file);
    if (!NarrowFile(*connection, connectionText, error)) return nullptr;
    Idle().KeepOpen(parts.file);
    if (keep) Kept().Keep(connectionText, parts.file, connection);
    return connection;
}

Connection::Connection(sqlite3* db) : db_(db), prepared_(std::make_unique<StatementCache>()) {
    ++LiveConnections();
}

Connection::~Connection() {
    // Every statement goes before the connection it was prepared on.
    prepared_.reset();
    sqlite3_close_v2(db_);
    --LiveConnections();
}

}  // namespace data
