#include "data/runquery.h"

// The failures' words: what an engine's failure means to the clerk, and which of them find
// the database out of reach. RunQuery itself is the current database's (database.cpp).

#include "data/pgconnection.h"

namespace data {

namespace {

// The engine's words for the failures a clerk meets, and what they mean to the clerk. The
// engine's own text follows, for the technician.
struct Explanation {
    const char* engine;
    const char* clerk;
    bool unreachable;  // the file itself cannot be used, whatever the statement
};
constexpr Explanation kExplanations[] = {
    {"database or disk is full", "磁盘已满，无法保存", false},
    {"attempt to write a readonly database", "数据库文件或其文件夹只读，无法保存", false},
    {"readonly", "数据库文件或其文件夹只读，无法保存", false},
    {"database is locked", "数据库正被其他程序使用，请稍后再试", true},
    {"database table is locked", "数据库正被其他程序使用，请稍后再试", true},
    {"database disk image is malformed", "数据库文件已损坏，请从备份恢复", true},
    {"file is not a database", "该文件不是本程序的数据库", true},
    {"unable to open database file", "找不到或无法打开数据库文件", true},
    {"disk I/O error", "读写磁盘出错，数据库文件可能已损坏或无法访问", true},
    {"not a valid database password", "数据库密码不正确", true},
    {"database file was replaced", "数据库文件在程序运行中被替换，本次操作未执行，请重新查看",
     false},
    // The server's words.
    {"could not serialize access", "其他电脑同时修改了这些记录，本次未保存，请重试", false},
    {"password authentication failed", "数据库密码不正确", true},
    {"connection to server", "无法连接数据库服务器，请检查网络和服务器", true},
    {"server closed the connection", "无法连接数据库服务器，请检查网络和服务器", true},
    {"no connection to the server", "无法连接数据库服务器，请检查网络和服务器", true},
    {"terminating connection", "无法连接数据库服务器，请检查网络和服务器", true},
    {"the database system is", "数据库服务器正在启动或关闭，请稍后再试", true},
};

// The server's faults, which the server engine tells by their codes (ServerFailure).
struct ServerExplanation {
    ServerFault fault;
    Explanation explanation;  // with no engine words: the engine has said what it was
};
constexpr ServerExplanation kServerExplanations[] = {
    {ServerFault::Unreachable, {nullptr, "无法连接数据库服务器，请检查网络和服务器", true}},
    {ServerFault::TimedOut,
     {nullptr, "连接数据库服务器超时，服务器没有回答，请检查网络和服务器", true}},
    {ServerFault::SlowStatement,
     {nullptr, "数据库服务器长时间没有完成本次操作，操作未完成，请稍后再试", true}},
    {ServerFault::Password, {nullptr, "数据库密码不正确", true}},
    {ServerFault::NoDatabase,
     {nullptr, "数据库服务器上没有这个数据库，请检查 DatabaseServer 设置中的 dbname", true}},
    {ServerFault::Refused,
     {nullptr,
      "数据库服务器不接受这个用户或这台电脑，请检查 DatabaseServer 设置中的 user 和 dbname，"
      "以及服务器的 pg_hba.conf",
      true}},
    {ServerFault::NoPermission,
     {nullptr, "数据库服务器不允许这个用户使用这些表，请管理员授予权限", false}},
    {ServerFault::Starting, {nullptr, "数据库服务器正在启动或关闭，请稍后再试", true}},
    {ServerFault::Crowded, {nullptr, "数据库服务器的连接已满，请稍后再试", true}},
    {ServerFault::Setting, {nullptr, "DatabaseServer 设置的写法有误，无法读取", true}},
    {ServerFault::Collided, {nullptr, "其他电脑同时修改了这些记录，本次未保存，请重试", false}},
};

const Explanation* ExplanationOf(const QString& detail) {
    // A description the server engine has worded already, by the fault's code.
    for (const ServerExplanation& server : kServerExplanations)
        if (detail.startsWith(QString::fromUtf8(server.explanation.clerk)))
            return &server.explanation;
    for (const Explanation& explanation : kExplanations)
        if (detail.contains(QLatin1String(explanation.engine), Qt::CaseInsensitive))
            return &explanation;
    return nullptr;
}

}  // namespace

QString ServerFailure(ServerFault fault, const QString& words) {
    for (const ServerExplanation& server : kServerExplanations)
        if (server.fault == fault)
            return QString::fromUtf8(server.explanation.clerk) + QStringLiteral(" (") + words +
                   u')';
    return words;
}

QString FailureStatus(const QString& detail) {
    const Explanation* explanation = ExplanationOf(detail);
    if (!explanation || !explanation->engine) return QString::fromUtf8(kFailurePrefix) + detail;
    return QString::fromUtf8(kFailurePrefix) + QString::fromUtf8(explanation->clerk) +
           QStringLiteral(" (") + detail + u')';
}

bool IsUnreachable(const QString& status) {
    const Explanation* explanation =
        IsFailure(status) ? ExplanationOf(status.mid(QString::fromUtf8(kFailurePrefix).size()))
                          : nullptr;
    return explanation && explanation->unreachable;
}

bool IsFailure(const QString& status) {
    return status.startsWith(QString::fromUtf8(kFailurePrefix));
}

}  // namespace data
