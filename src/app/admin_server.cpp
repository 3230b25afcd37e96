// quillon-admin's server commands: a school's database made on a PostgreSQL server, and a
// school moved from its file to a server and back.

#include "admin_server.h"

#include <QFileInfo>
#include <iostream>
#include <string>

#include "base/characters.h"
#include "data/connection.h"
#include "data/server.h"
#include "shared/newdatabase.h"
#include "shared/passwords.h"
#include "terminal.h"

namespace {

using admin::AskSecret;
using admin::Fail;
using admin::ReadLine;

using admin::CommandLine;

int InitServer(const CommandLine& line) {
    QString name = line.Value("--user");
    if (!line.Has("--user")) {
        name = admin::Ask("用户名称：");
    }
    // As for a database file: a name that looks like another or that other tools cut short is
    // never an account.
    if (!base::HoldsNoHiddenCharacter(name))
        return Fail(QStringLiteral("用户名称里有控制字符或看不见的字符"));
    QString password;
    QString confirmation;
    if (line.Has("--password-stdin")) {
        password = confirmation = ReadLine();
    } else {
        password = AskSecret("密码：");
        confirmation = AskSecret("再输入一次密码：");
    }
    const auto problem = shared::CheckFirstAccount(name, password, confirmation);
    if (problem != shared::AccountProblem::None) return Fail(admin::AccountProblemText(problem));
    QString error;
    if (!data::CreateServerDatabase(line.Value("--server"), line.Value("--owner"), name.trimmed(),
                                    shared::HashPassword(password), error))
        return Fail(error);
    std::cout << "已在数据库服务器上建立数据表和第一个操作员帐户。\n";
    return 0;
}

int Copy(const CommandLine& line) {
    QString counts;
    QString error;
    // The command line is one of the two directions, whole.
    if (line.Has("--from-file")) {
        const QString file = data::DatabaseFileIn(line.Value("--from-file"));
        if (!data::CopyFileToServer(file, line.Value("--to-server"), counts, error))
            return Fail(error);
    } else {
        const QString file = data::DatabaseFileIn(line.Value("--to-file"));
        if (QFileInfo::exists(file)) return Fail(QStringLiteral("%1 已经存在，保持原样").arg(file));
        if (!data::CopyServerToFile(line.Value("--from-server"), file, counts, error))
            return Fail(error);
    }
    std::cout << "已复制，各表的行数：\n" << counts.toStdString() << "\n";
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
