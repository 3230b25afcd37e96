#pragma once

#include <QString>
#include <memory>

#include "data/failure.h"
#include "data/narrowing.h"

struct sqlite3;
struct sqlite3_stmt;

namespace data {

class StatementCache;

// The engine named in the connection text.
inline constexpr auto kEngineName = "SQLite3";

// The folder that holds the "Data" folder: the executable's folder when a "Data" folder
// stands there that is writable or holds the database (portable use), otherwise the per-user
// data folder.
QString DataFolder();

// Points the data folder somewhere else (the admin tool's --data-dir, tests). An empty text
// goes back to the rule above.
void SetDataFolder(const QString& folder);

// Whether the file and its folder can be written. A database that cannot be is opened for
// reading only, and every write fails as one to a read-only file.
bool DatabaseWritable(const QString& file);

// <data folder>/Data/Status.db, with a single separator before "Data".
QString DatabaseFile();
QString DatabaseFileIn(const QString& folder);

// The DatabasePassword setting (default KT1975). It is never logged or shown.
QString DatabasePassword();
bool SetDatabasePassword(const QString& password);
// Whether the settings file itself holds DatabasePassword (and not only the default).
bool DatabasePasswordInSettings();

// The current database's connection text (Database::ConnectionText): on the file
// "DRIVER=SQLite3;DBQ=<database file>;PWD=<DatabasePassword>".
QString DatabaseConnectionText();

// Called when the program ends: every change goes into the database file itself and the
// write-ahead log is emptied, so that a copy of the file alone holds every record.
void SettleDatabase();

// One open connection to the database file. Closing it never checkpoints: one idle
// connection per file is held for the life of the process so the WAL stays in place.
class Connection {
  public:
    // A connection to the file that the connection text names, the file opened and its
    // password checked. On failure returns nothing and leaves the engine's description in
    // `error`.
    static std::shared_ptr<Connection> Open(const QString& connectionText, FailureSink error);
    // The same for reading only: one of this thread's connections kept open when one is free
    // and the file at the path is still the one it opened, in the same mode (read-only or
    // not); otherwise one opened as above and kept for later. A write always opens the file
    // anew, so that it meets the file as the system lets it be written now (a medium made
    // read-only refuses only a new opening).
    static std::shared_ptr<Connection> OpenForReading(const QString& connectionText,
                                                      FailureSink error);

    explicit Connection(sqlite3* db);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    sqlite3* handle() const { return db_; }

    // The statements of this connection prepared before, by their text.
    StatementCache& Prepared() const { return *prepared_; }

    // A statement failed on it: it is not kept for another (the engine may have met a damaged
    // file, a full disk, a failing device).
    void MarkFailed() const { failed_ = true; }
    bool Failed() const { return failed_; }

    // What the connection was last brought to of a teacher's narrowing (narrowing.h).
    ConnectionNarrowing& Narrowed() { return narrowed_; }

  private:
    static std::shared_ptr<Connection> OpenFor(const QString& connectionText, bool keep,
                                               FailureSink error);
    sqlite3* db_;
    std::unique_ptr<StatementCache> prepared_;
    mutable bool failed_ = false;
    ConnectionNarrowing narrowed_;
};

// Opens a file with the settings every connection gets (WAL, synchronous=FULL, busy timeout,
// no memory-mapped I/O). `create` makes the file when it is missing.
sqlite3* OpenFile(const QString& file, bool create, FailureSink error);

}  // namespace data
