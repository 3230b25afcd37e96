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

constexpr auto kNoServer = "--server 要给出连接字符串（host=... dbname=... user=...）";
constexpr auto kCopyUsage =
    "copy 要给出 --from-file DIR --to-server CONN 或 --from-server CONN --to-file DIR";

struct ServerOptions {
    QString command;
    QString server;
    QString owner;
    QString user;
    bool userGiven = false;
    bool passwordStdin = false;
    QString fromFile;
    QString toFile;
    QString fromServer;
    QString toServer;
};

bool Parse(const QStringList& args, ServerOptions& options, QString& error) {
    options.command = args.value(0);
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString& arg = args.at(i);
        const bool hasValue = i + 1 < args.size();
        QString* value = nullptr;
        if (arg == QLatin1String("--server")) value = &options.server;
        if (arg == QLatin1String("--owner")) value = &options.owner;
        if (arg == QLatin1String("--user")) value = &options.user;
        if (arg == QLatin1String("--from-file")) value = &options.fromFile;
        if (arg == QLatin1String("--to-file")) value = &options.toFile;
        if (arg == QLatin1String("--from-server")) value = &options.fromServer;
        if (arg == QLatin1String("--to-server")) value = &options.toServer;
        if (value && hasValue) {
            *value = args.at(++i);
            if (value == &options.user) options.userGiven = true;
        } else if (arg == QLatin1String("--password-stdin")) {
            options.passwordStdin = true;
        } else {
            error = QStringLiteral("不认识的选项或选项缺少值：%1（见 --help）").arg(arg);
            return false;
        }
    }
    return true;
}

int InitServer(const ServerOptions& options) {
    if (options.server.isEmpty()) return Fail(QString::fromUtf8(kNoServer));
    QString name = options.user;
    if (!options.userGiven) {
        name = admin::Ask("用户名称：");
    }
    // As for a database file: a name that looks like another or that other tools cut short is
    // never an account.
    if (!base::HoldsNoHiddenCharacter(name))
        return Fail(QStringLiteral("用户名称里有控制字符或看不见的字符"));
    QString password;
    QString confirmation;
    if (options.passwordStdin) {
        password = confirmation = ReadLine();
    } else {
        password = AskSecret("密码：");
        confirmation = AskSecret("再输入一次密码：");
    }
    const auto problem = shared::CheckFirstAccount(name, password, confirmation);
    if (problem != shared::AccountProblem::None) return Fail(admin::AccountProblemText(problem));
    QString error;
    if (!data::CreateServerDatabase(options.server, options.owner, name.trimmed(),
                                    shared::HashPassword(password), error))
        return Fail(error);
    std::cout << "已在数据库服务器上建立数据表和第一个操作员帐户。\n";
    return 0;
}

int Copy(const ServerOptions& options) {
    QString counts;
    QString error;
    if (!options.fromFile.isEmpty() && !options.toServer.isEmpty() &&
        options.fromServer.isEmpty() && options.toFile.isEmpty()) {
        const QString file = data::DatabaseFileIn(options.fromFile);
        if (!data::CopyFileToServer(file, options.toServer, counts, error)) return Fail(error);
    } else if (!options.fromServer.isEmpty() && !options.toFile.isEmpty() &&
               options.fromFile.isEmpty() && options.toServer.isEmpty()) {
        const QString file = data::DatabaseFileIn(options.toFile);
        if (QFileInfo::exists(file)) return Fail(QStringLiteral("%1 已经存在，保持原样").arg(file));
        if (!data::CopyServerToFile(options.fromServer, file, counts, error)) return Fail(error);
    } else {
        return Fail(QString::fromUtf8(kCopyUsage));
    }
    std::cout << "已复制，各表的行数：\n" << counts.toStdString() << "\n";
    return 0;
}

}  // namespace

bool IsServerCommand(const QStringList& args) {
    if (args.value(0) == QLatin1String("copy")) return true;
    return args.value(0) == QLatin1String("init") && args.contains(QLatin1String("--server"));
}

int RunServerCommand(const QStringList& args) {
    ServerOptions options;
    QString error;
    if (!Parse(args, options, error)) return Fail(error, 2);  // a wrong command line
    if (options.command == QLatin1String("init")) return InitServer(options);
    if (options.command == QLatin1String("copy")) return Copy(options);
    return Fail(QStringLiteral("不认识的命令：%1（见 --help）").arg(options.command));
}
