#pragma once

// A teacher's records narrowed to the classes given to the account, below every statement:
// each connection of the teacher's process gets temporary views named like the tables, which
// the engines find before the tables themselves (SQLite looks in "temp" first, PostgreSQL in
// the session's temporary schema first), each showing only the rows of those classes; the
// classes themselves sit in a temporary table of the connection (seen_Form). A write through
// them reaches only rows they show, and a new or changed row of another class is refused.
//
// The narrowing follows the operator the history names (CurrentOperator) on the database the
// connection opens: the account's role_Form row is read again when either changes, or when
// the layer above read a role that differs (NoteRoleRead). A connection kept from before a change
// (the file keeps a few per thread, the server's pool a few per process, each with prepared
// statements) is brought to the new narrowing before its next statement, its prepared
// statements dropped whenever its views come or go: a statement prepared on a table goes on
// reading the table even after a view of the same name appears.

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "data/failure.h"

struct sqlite3;

namespace data {

class Connection;

// The role whose accounts see only their classes, as role_Form names it.
inline constexpr auto kTeacherRole = "教师";
// A teacher's class numbers as role_Classes keeps them: comma separated, blanks around each.
QStringList ClassNumbers(const QString& text);

// The column of `table` that names its row's class (a class, a student, a score, a class's
// course); empty for any other table.
QString ClassColumnOf(const QString& table);

// What the operator sees: everything, or only the rows of `classes`. `generation` changes
// whenever what is seen changes, so that a connection brought to one narrowing knows when it
// has to be brought again.
struct Narrowing {
    bool narrowed = false;
    QStringList classes;
    quint64 generation = 0;
};

// The classes of a teacher's account `user` as role_Form holds them on the connection being
// prepared; nothing for any other role, an account without a row, or no role_Form. False
// with the failure in `error` when role_Form stands but could not be read: it may hold a
// teacher, who must not see everything for it.
using RoleRead =
    std::function<bool(const QString& user, std::optional<QStringList>& classes, QString& error)>;

// The narrowing of the current operator on the database `database` (the engine's identity of
// it): the one known, or the one `read` finds when the database or the operator changed.
bool NarrowingFor(const QString& database, const RoleRead& read, Narrowing& narrowing,
                  QString& error);
// The layer above read the role of `user` itself (the classes of a teacher, nothing for any
// other role): when it differs from what the narrowing holds, the narrowing is read again.
void NoteRoleRead(const QString& user, const std::optional<QStringList>& classes);
// The admin tool acts outside the roles: nothing of this process is narrowed.
void NarrowNothing();

// Whether the operator's statements see some classes only, as the narrowing stood at the last
// statement: a whole table's count is then no longer the tally's.
bool SomeClassesOnly();

// What a connection was last brought to: the generation, and whether its views stand.
struct ConnectionNarrowing {
    quint64 generation = 0;
    bool views = false;
};

// The statements that make the narrowing's temporary table and views on a connection, the
// tables found in `schema` ("main" on a file, the records' schema on a server), and those that
// take them away again. On the file a write through the views is done by triggers of their
// own (NarrowFile); a server writes through its views itself, and refuses a row the view
// would not show (their check option).
QStringList NarrowingStatements(bool server, const QString& schema);
QStringList UnnarrowingStatements(bool server);
// The statement that puts one class into the narrowing's table ("?" on both engines).
inline constexpr auto kSeenClass = "insert into seen_Form (seen_Cla) values (?)";
inline constexpr auto kNoClassSeen = "delete from seen_Form";

// Brings a file connection to the current narrowing before its next statement.
bool NarrowFile(Connection& connection, const QString& connectionText, FailureSink error);

}  // namespace data
