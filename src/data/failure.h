#pragma once

// What went wrong, as the engines' codes tell it: SQLite's result codes, the server's
// SQLSTATE and its connection's state, never their words (libpq translates its own into the
// desk's language). The place where a failure happens names its kind once; the kind's words
// for the clerk stand in front of the engine's own, which follow for the technician, and the
// layers above read the kind back from the description.

#include <QString>

struct sqlite3;

namespace data {

enum class FailureKind {
    Other,          // none the program has words for: the engine's words alone
    Unreachable,    // no answer: network, host, server down, connection lost
    TimedOut,       // the connection was not made within its connect timeout
    SlowStatement,  // the statement did not end within its statement timeout
    Busy,           // another program holds the records locked
    ReadOnly,       // the file or its folder, or the server's transaction, takes no writes
    DiskFull,       // no room left for the write
    Damaged,        // the file's contents are broken
    NotDatabase,    // the file is no database (of this program)
    Missing,        // the file cannot be found or opened
    DiskIo,         // the disk failed under a read or a write
    Password,       // the database password was refused or none was given
    Replaced,       // the file was replaced while the program ran
    NoDatabase,     // the server holds no database of that name
    Refused,        // the server refused that role or that computer (pg_hba.conf)
    NoPermission,   // the role may not use these tables
    Starting,       // the server is starting up or shutting down
    Crowded,        // the server has no connection left
    Setting,        // the DatabaseServer setting cannot be read
    Constraint,     // a rule of the records refused the write (the engine's words say which)
    Collided,       // another desk's transaction collided with this one's (serialization)
    NotPermitted,   // the row lies outside what the operator's role may write (a teacher's
                    // classes)
};

// The description of a failure: the clerk's words for `kind`, then the engine's `words` in
// brackets; `words` alone for a kind without words of its own.
QString Described(FailureKind kind, const QString& words);
// The kind a description (or a failure status) tells of.
FailureKind KindOf(const QString& description);
// Whether a failure of `kind` finds the database itself out of reach: every statement fails
// alike until that changes.
bool MakesUnreachable(FailureKind kind);

// The kind of an SQLite result code (primary or extended).
FailureKind FileFailureKind(int code);
// The description of the last failure on `db`, by its extended result code.
QString FileFailure(sqlite3* db);

}  // namespace data
