// The sign-in log: every attempt at the sign-in dialog, successful or not, one row each, so
// that an administrator can see who tried to sign in where and when. Nothing but the program's
// own write adds a row, and nothing but the history's prune removes one.
#pragma once

#include <QString>
#include <QStringList>

#include "data/failure.h"
#include "data/tables.h"

struct sqlite3;
struct pg_conn;

namespace data {

struct StatementTarget;

// The outcomes signin_Form keeps (the table and its columns: kSignInTable, tables.h).
inline constexpr auto kSignedIn = "成功";
inline constexpr auto kRefused = "失败";

// What the operator is told of a database without the log: one made before it, whose desks'
// role may not add tables (a server's; a file gets the table as it opens).
inline constexpr auto kNoSignInTable =
    "这个数据库是在有登录记录之前建立的，还没有存放登录记录的数据表，本机登录数据库用的角色又不能"
    "添加数据表：请数据表的所有者用自己的角色运行一次本程序（DatabaseServer 写上 user=所有者），"
    "之后的登录才会记入登录记录";

// The file's indexes of the table (the table itself stands in schema.cpp's list).
QStringList SignInStatements();
// The same on a server, and the desks' right to add rows and read them: granted to every role
// that reads the history, which is what the desks are given. The table comes before them
// (ServerTableStatement, pgschema.cpp).
QStringList ServerSignInStatements();

// Gives a file made before the log its table and indexes; does nothing when the table stands.
// Safe to run on every open and from several desks at once (schema.cpp, which makes tables).
bool UpgradeToSignIns(sqlite3* db, FailureSink error);

// Writes one attempt through the current database, with the time and the desk's host name;
// `status` as RunQuery sets it. False when the row could not be written.
// (The façade, database.cpp; the twin below is given the database.)
bool RecordSignIn(const QString& user, bool signedIn, const QString& role, QString& status);
bool RecordSignIn(const StatementTarget& target, const QString& user, bool signedIn,
                  const QString& role, QString& status);

// The host name RecordSignIn writes as the desk.
QString ThisDesk();

// Removes every attempt made before `day` (yyyy-mm-dd, today at the latest); `removed` tells
// how many went. The history's prune runs it beside its own (quillon-admin history).
bool PruneSignIns(const QString& day, qint64& removed, QString& error);
bool PruneSignIns(const StatementTarget& target, const QString& day, qint64& removed,
                  QString& error);

}  // namespace data
