#pragma once

// The records' shape: the eight tables and the program's own that are made from the same
// list, their columns in order and what each holds. The lowest part of the data module's
// knowledge of its tables: the schema of each engine, the history and the row sets read it,
// and it reads nothing of theirs.

#include <QList>
#include <QString>
#include <QStringList>

namespace data {

// Where triggers keep the row count of each of the eight tables.
inline constexpr auto kTallyTable = "tally_Form";

// What a column holds; each engine declares it with a type of its own (the file's texts
// ignore letter case as NOCASE, the server's through its own collation).
enum class ColumnKind {
    Text,
    Date,
    DateTime,
    Key,    // a text compared byte by byte (the find's keys, looked up by their beginning)
    Count,  // a whole number
};

// The eight tables, each with its columns in their binding order and the kind of each.
struct TableShape {
    const char* name;
    QStringList columns;
    QList<ColumnKind> kinds;
};
const QList<TableShape>& Tables();

// The operators' roles: one row per account given a role other than the administrator's
// (role_User the account, role_Name the role, role_Classes a teacher's class numbers, comma
// separated).
inline constexpr auto kRolesTable = "role_Form";

// The program's own tables made from the same list, beside the eight (the tally, the gate and
// the history have statements of their own): the find's keys, the operators' roles, the sign-in
// log.
const QList<TableShape>& OwnTables();
// The operators' roles' table among them.
const TableShape& RolesShape();
// The program's own table of keys, one row each:
//   find_Stu   the student number
//   find_Key   a key of the student's name (pinyin.h), compared byte by byte; null while the
//              student waits for its keys
//   find_Rank  1: the key starts the name, 2: it starts later in it
inline constexpr auto kFindTable = "find_Form";
// The program's own table of sign-in attempts, one row each (signins.h):
//   signin_No       the attempt's number, in the order written
//   signin_Time     when, the desk's local time, yyyy-mm-dd hh:mm:ss
//   signin_User     the name as it was given (never the password)
//   signin_Outcome  kSignedIn or kRefused
//   signin_Desk     the host name of the computer the attempt was made at
//   signin_Role     the account's role after a sign-in; empty for a refusal, which is told
//                   alike whether the name is an account's or not
inline constexpr auto kSignInTable = "signin_Form";

// The schema's spelling of a table name given in any letter case: one of the eight or of the
// program's own; empty for any other name.
QString TableNamed(const QString& name);

}  // namespace data
