#pragma once

// What went wrong, as the engines' codes tell it: SQLite's result codes, the server's
// SQLSTATE and its connection's state, never their words (libpq translates its own into the
// desk's language). The place where a failure happens names its kind once, in a Failure that
// travels up with the engine's words; the kind's words for the clerk are put in front of the
// engine's, which follow for the technician, in one place (Description). A layer decides on
// the kind, never on the words.

#include <QString>
#include <utility>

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

// Whether a failure of `kind` finds the database itself out of reach: every statement fails
// alike until that changes.
bool MakesUnreachable(FailureKind kind);

// One failure: its kind and the engine's own words (or the program's, for a failure of its
// own checks, which has no kind).
class Failure {
  public:
    Failure() = default;
    Failure(FailureKind kind, QString words) : kind_(kind), words_(std::move(words)) {}
    explicit Failure(QString words) : words_(std::move(words)) {}

    FailureKind Kind() const { return kind_; }
    const QString& Words() const { return words_; }
    // What the clerk reads: the words for the kind, then the engine's words in brackets; the
    // words alone for a kind without words of its own.
    QString Description() const;
    bool MakesUnreachable() const { return data::MakesUnreachable(kind_); }

  private:
    FailureKind kind_ = FailureKind::Other;
    QString words_;
};

// Where a step leaves its failure: in a Failure, for a caller that decides on the kind, or as
// the failure's description in a text, for one that only tells it (a status, the tool's
// output). Taken by value; a step hands it on to the steps it calls.
class FailureSink {
  public:
    FailureSink(Failure& failure) : failure_(&failure) {}
    FailureSink(QString& description) : description_(&description) {}
    FailureSink& operator=(const Failure& failure) {
        if (failure_)
            *failure_ = failure;
        else
            *description_ = failure.Description();
        return *this;
    }

  private:
    Failure* failure_ = nullptr;
    QString* description_ = nullptr;
};

// The kind of an SQLite result code (primary or extended).
FailureKind FileFailureKind(int code);
// The last failure on `db`, by its extended result code.
Failure FileFailed(sqlite3* db);

}  // namespace data
