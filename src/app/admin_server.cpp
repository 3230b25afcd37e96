// quillon-admin's server commands: a school's database made on a PostgreSQL server, and a
// school moved from its file to a server and back.

#include "admin_server.h"

#include <QFileInfo>
#include <iostream>
#include <string>

#include "data/connection.h"
#include "data/server.h"
#include "shared/passwords.h"
#include "terminal.h"

namespace {

using admin::Fail;

using admin::CommandLine;

// The tables' owner and the desks' role that the command line names.
data::ServerRoles Roles(const CommandLine& line) {
    return {line.Value("--owner"), line.Value("--desks")};
}

// Who holds what, for the technician who set it up.
void TellRoles(const data::ServerRoles& roles) {
    if (!roles.owner.isEmpty())
        std::cout << "数据表属于角色 " << roles.owner.toStdString() << "。\n";
    if (!roles.desks.isEmpty())
        std::cout << "各台电脑用角色 " << roles.desks.toStdString()
                  << " 登录：它只能读写记录，不能改动数据表，也不能改动变更记录。\n";
}

int InitServer(const CommandLine& line) {
    admin::FirstAccount account;
    QString error;
    if (!admin::AskFirstAccount(line, account, error)) return Fail(error);
    if (!data::CreateServerDatabase(line.Value("--server"), Roles(line), account.name.trimmed(),
                                    shared::HashPassword(account.password), error))
        return Fail(error);
    std::cout << "已在数据库服务器上建立数据表和第一个操作员帐户。\n";
    TellRoles(Roles(line));
    return 0;
}

int Copy(const CommandLine& line) {
    QString counts;
    QString error;
    // The command line is one of the two directions, whole.
    if (line.Has("--from-file")) {
        const QString file = data::DatabaseFileIn(line.Value("--from-file"));
        if (!data::CopyFileToServer(file, line.Value("--to-server"), Roles(line), counts, error))
            return Fail(error);
    } else {
        const QString file = data::DatabaseFileIn(line.Value("--to-file"));
        if (QFileInfo::exists(file)) return Fail(QStringLiteral("%1 已经存在，保持原样").arg(file));
        if (!data::CopyServerToFile(line.Value("--from-server"), file, counts, error))
            return Fail(error);
    }
    std::cout << "已复制，各表的行数：\n" << counts.toStdString() << "\n";
    TellRoles(Roles(line));
    return 0;
}

}  // namespace

bool IsServerCommand(const CommandLine& line) {
    if (line.command == QLatin1String("copy")) return true;
    return line.command == QLatin1String("init") && line.Has("--server");
}

int RunServerCommand(const CommandLine& line) {
    if (line.command == QLatin1String("init")) return InitServer(line);
    return Copy(line);
}
