/*
 * Turns SQLite's result codes into failure kinds, and kinds into the clerk's words. FileFailed
 * takes the code and message from the connection and FileFailureKind picks the kind. One table
 * then answers both Description and MakesUnreachable, so a kind's text and its reachability are
 * kept in the same row.
 */
#include "data/failure.h"

#include <sqlite3.h>

namespace data {

namespace {

// What each kind means to the clerk, and whether it finds the records out of reach.
struct ClerkWords {
    FailureKind kind;
    const char* clerk;
    bool unreachable;
};
// Other and Constraint have no row: Description then gives the engine's words alone, and
// MakesUnreachable is false. A new kind added without a row compiles and behaves the same way.
constexpr ClerkWords kWords[] = {
    {FailureKind::Unreachable, "无法连接数据库服务器，请检查网络和服务器", true},
    {FailureKind::TimedOut, "连接数据库服务器超时，服务器没有回答，请检查网络和服务器", true},
    {FailureKind::SlowStatement, "数据库服务器长时间没有完成本次操作，操作未完成，请稍后再试",
     true},
    {FailureKind::Busy, "数据库正被其他程序使用，请稍后再试", true},
    {FailureKind::ReadOnly, "数据库文件或其文件夹只读，无法保存", false},
    {FailureKind::DiskFull, "磁盘已满，无法保存", false},
    {FailureKind::Damaged, "数据库文件已损坏，请从备份恢复", true},
    {FailureKind::NotDatabase, "该文件不是本程序的数据库", true},
    {FailureKind::Missing, "找不到或无法打开数据库文件", true},
    {FailureKind::DiskIo, "读写磁盘出错，数据库文件可能已损坏或无法访问", true},
    {FailureKind::Password, "数据库密码不正确", true},
    {FailureKind::Replaced, "数据库文件在程序运行中被替换，本次操作未执行，请重新查看", false},
    {FailureKind::NoDatabase, "数据库服务器上没有这个数据库，请检查 DatabaseServer 设置中的 dbname",
     true},
    {FailureKind::Refused,
     "数据库服务器不接受这个用户或这台电脑，请检查 DatabaseServer 设置中的 user 和服务器的 "
     "pg_hba.conf",
     true},
    {FailureKind::NoPermission, "数据库服务器不允许这个用户使用这些表，请管理员授予权限", false},
    {FailureKind::Starting, "数据库服务器正在启动或关闭，请稍后再试", true},
    {FailureKind::Crowded, "数据库服务器的连接已满，请稍后再试", true},
    {FailureKind::Setting, "DatabaseServer 设置的写法有误，无法读取", true},
    {FailureKind::Collided, "其他电脑同时修改了这些记录，本次未保存，请重试", false},
    {FailureKind::NotPermitted, "当前操作员没有此权限", false},
};

const ClerkWords* WordsOf(FailureKind kind) {
    for (const ClerkWords& words : kWords)
        if (words.kind == kind) return &words;
    return nullptr;
}

}  // namespace

QString Failure::Description() const {
    const ClerkWords* clerk = WordsOf(kind_);
    if (!clerk) return words_;
    return QString::fromUtf8(clerk->clerk) + QStringLiteral(" (") + words_ + u')';
}

bool MakesUnreachable(FailureKind kind) {
    const ClerkWords* words = WordsOf(kind);
    return words && words->unreachable;
}

FailureKind FileFailureKind(int code) {
    // The low byte of an extended code is its primary code: SQLITE_BUSY_SNAPSHOT is 517, and 517 &
    // 0xff gives 5, SQLITE_BUSY.
    switch (code & 0xff) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return FailureKind::Busy;
        case SQLITE_READONLY:
            return FailureKind::ReadOnly;
        case SQLITE_FULL:
            return FailureKind::DiskFull;
        case SQLITE_CORRUPT:
            return FailureKind::Damaged;
        case SQLITE_NOTADB:
            return FailureKind::NotDatabase;
        case SQLITE_CANTOPEN:
            return FailureKind::Missing;
        case SQLITE_IOERR:
            return FailureKind::DiskIo;
        case SQLITE_CONSTRAINT:
            return FailureKind::Constraint;
        case SQLITE_AUTH:
            return FailureKind::NotPermitted;
        default:
            return FailureKind::Other;
    }
}

// Call it straight after the failing step: a later sqlite3 call on the same connection can replace
// the code and message it reads.
Failure FileFailed(sqlite3* db) {
    // sqlite3_open leaves a null handle when it can't allocate one, so there is no connection to
    // ask; the kind stays Other.
    if (!db) return Failure(QStringLiteral("out of memory"));
    return Failure(FileFailureKind(sqlite3_extended_errcode(db)),
                   QString::fromUtf8(sqlite3_errmsg(db)));
}

}  // namespace data
