#include <sqlite3.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include "data/connection.h"
#include "data/failure.h"

// Opening a database file with the settings every connection gets: below every other part of
// the data layer that opens one.

namespace data {

namespace {

constexpr int kBusyTimeoutMs = 5000;

}  // namespace

// Asked before every statement on a kept connection: two plain access() calls, as QFileInfo
// would make them, without its own look at the file first.
bool DatabaseWritable(const QString& file) {
    const QFileInfo info(file);
    return ::access(QFile::encodeName(info.absoluteFilePath()).constData(), W_OK) == 0 &&
           ::access(QFile::encodeName(info.absolutePath()).constData(), W_OK) == 0;
}

namespace {

// A file in a folder that cannot be written is opened for reading only: the engine could make
// no WAL index beside it, and without one it reads nothing. With no log left beside it either,
// the file is read as one that nobody changes.
QByteArray ReadOnlyName(const QString& file) {
    const QFileInfo wal(file + QLatin1String("-wal"));
    QByteArray name = "file:" + QUrl::toPercentEncoding(file, "/") + "?mode=ro";
    if (!wal.exists() || wal.size() == 0) name += "&immutable=1";
    return name;
}

}  // namespace

sqlite3* OpenFile(const QString& file, bool create, FailureSink error) {
    sqlite3* db = nullptr;
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX;
    if (create) flags |= SQLITE_OPEN_CREATE;
    QByteArray name = QFile::encodeName(file);
    if (!create && QFileInfo::exists(file) && !DatabaseWritable(file)) {
        name = ReadOnlyName(file);
        flags = SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
    }
    if (sqlite3_open_v2(name.constData(), &db, flags, nullptr) != SQLITE_OK) {
        error = FileFailed(db);
        sqlite3_close_v2(db);
        return nullptr;
    }
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    // WAL is a property of the file, set when it is made (and kept by every later open);
    // synchronous is per connection. Memory-mapped I/O stays off, as it is by default: an I/O
    // error there would end the program. Temporary data stays in memory: every statement that
    // runs a trigger in a transaction keeps a journal of its own, which would otherwise go to
    // a temporary file, many writes for every row an import adds.
    char* message = nullptr;
    const char* settings =
        create ? "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; PRAGMA temp_store=MEMORY;"
               : "PRAGMA synchronous=FULL; PRAGMA temp_store=MEMORY;";
    const int rc = sqlite3_exec(db, settings, nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        error = FileFailed(db);
        sqlite3_free(message);
        sqlite3_close_v2(db);
        return nullptr;
    }
    return db;
}

}  // namespace data
