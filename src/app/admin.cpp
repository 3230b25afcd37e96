// quillon-admin: makes a new database and changes the database password, from a terminal or a
// script. It never overwrites an existing database file.

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSettings>
#include <QStringList>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

#include "admin_backup.h"
#include "admin_export.h"
#include "admin_history.h"
#include "admin_import.h"
#include "admin_print.h"
#include "admin_report.h"
#include "admin_server.h"
#include "adminoptions.h"
#include "data/backup.h"
#include "data/connection.h"
#include "data/database.h"
#include "data/engine.h"
#include "data/history.h"
#include "data/schema.h"
#include "generator/generator.h"
#include "shared/access.h"
#include "shared/newdatabase.h"
#include "terminal.h"

namespace {

using admin::AskSecret;
using admin::Fail;
using admin::ReadLine;

constexpr int kMostStudents = 10'000'000;

using admin::CommandLine;

// Makes a new database file with its first account, asking for what the options leave out.
int CreateWithAccount(const CommandLine& line, const QString& file) {
    if (QFileInfo::exists(file)) return Fail(QStringLiteral("%1 已经存在，保持原样").arg(file));
    admin::FirstAccount account;
    QString error;
    if (!admin::AskFirstAccount(line, account, error)) return Fail(error);
    if (!shared::CreateNewDatabase(file, account.name, account.password, error)) return Fail(error);
    return 0;
}

int Init(const CommandLine& line) {
    const QString file = data::DatabaseFile();
    if (const int rc = CreateWithAccount(line, file)) return rc;
    std::cout << "已建立 " << file.toStdString() << "\n";
    return 0;
}

int Generate(const CommandLine& line) {
    const int students = line.Value("--students").toInt();
    const quint64 seed = line.Has("--seed") ? line.Value("--seed").toULongLong() : 1;
    // Beyond ten million the school's numbers and the file's size stop making sense.
    if (students <= 0 || students > kMostStudents)
        return Fail(QStringLiteral("--students 要给 1 到 %1 之间的数").arg(kMostStudents));
    const QString file = data::DatabaseFile();
    if (const int rc = CreateWithAccount(line, file)) return rc;
    QString error;
    // What is being made goes to standard error as it is made; the counts of what the file
    // holds in the end go to standard output, for a script to read.
    const auto progress = [](const QString& made) { std::cerr << made.toStdString() << "\n"; };
    if (!generator::GenerateSchool(file, {students, seed}, progress, error)) return Fail(error);
    const data::BackupResult made = data::CountDatabase();
    if (!made.ok()) return Fail(QStringLiteral("无法读出生成的数据库：%1").arg(made.detail));
    std::cout << "已生成 " << file.toStdString() << "（"
              << admin::CountsText(made.counts).toStdString() << "）\n";
    return 0;
}

// The snapshots of the school in Data/Backups: each keeps the verifier it was made with.
qsizetype SnapshotCount() {
    return QDir(data::BackupsFolder())
        .entryList({QStringLiteral("Status-*.db")}, QDir::Files)
        .size();
}

// What the change touches besides the school at hand, said before it is made: the setting
// belongs to the user account, and every database this account opens is opened with it.
void WarnOfTheWholeAccount(const data::Database& database, const CommandLine& line) {
    const QString settingsFile = QSettings().fileName();
    std::cerr << "注意：数据库密码（DatabasePassword）是这个用户帐户的设置，写在 "
              << settingsFile.toStdString()
              << "，\n不只属于一所学校：这个帐户打开的每个数据库都用它。更改以后，"
                 "下列数据库要等它们的密码也改成新密码才能打开：\n";
    const QString chosen = database.File();
    if (database.HasFile()) {
        if (const qsizetype snapshots = SnapshotCount())
            std::cerr << "  " << data::BackupsFolder().toStdString() << " 里的 " << snapshots
                      << " 个备份（恢复它们要用旧密码）\n";
    }
    // The school that opens without --data-dir, when it is another one.
    data::SetDataFolder({});
    const QString usual = data::DatabaseFile();
    data::SetDataFolder(line.Value("--data-dir"));
    if (QFileInfo::exists(usual) && (!database.HasFile() || QFileInfo(usual) != QFileInfo(chosen)))
        std::cerr << "  " << usual.toStdString() << "\n";
    std::cerr << "  这个帐户用 --data-dir 打开的其他学校的数据库文件，以及它们的备份\n";
}

bool Confirmed() {
    std::cerr << "确定更改数据库密码吗？[y/N] " << std::flush;
    const QString answer = ReadLine();
    return answer == QLatin1String("y") || answer == QLatin1String("Y") ||
           answer == QLatin1String("yes");
}

int SetDatabasePassword(const CommandLine& line) {
    // On a server desk there is no file: the setting is the password this desk signs in to
    // the server with, and the server must accept the new one before the setting takes it.
    const data::Database& database = data::CurrentDatabase();
    const bool onServer = !database.HasFile();
    const QString file = database.File();
    if (!onServer && !QFileInfo::exists(file))
        return Fail(QStringLiteral("没有数据库文件 %1，什么也没有更改").arg(file));
    WarnOfTheWholeAccount(database, line);
    QString oldPassword;
    QString newPassword;
    QString confirmation;
    if (line.Has("--password-stdin")) {
        oldPassword = ReadLine();
        newPassword = confirmation = ReadLine();
    } else {
        oldPassword = AskSecret("旧的数据库密码：");
        newPassword = AskSecret("新的数据库密码：");
        confirmation = AskSecret("再输入一次新的数据库密码：");
    }
    if (newPassword.isEmpty()) return Fail(QStringLiteral("新密码是空的，什么也没有更改"));
    if (newPassword != confirmation)
        return Fail(QStringLiteral("两次输入的新密码不同，什么也没有更改"));
    if (oldPassword != data::DatabasePassword())
        return Fail(QStringLiteral("旧密码不是 DatabasePassword 设置里的密码，什么也没有更改"));
    if (!line.Has("--yes") && !Confirmed()) return Fail(QStringLiteral("什么也没有更改"));
    QString error;
    if (onServer) {
        if (!data::ServerAcceptsPassword(newPassword, error))
            return Fail(
                QStringLiteral("数据库服务器不接受新密码，什么也没有更改（请先在服务器上把这个"
                               "角色的密码改成新密码）：%1")
                    .arg(error));
        if (!data::SetDatabasePassword(newPassword))
            return Fail(QStringLiteral("无法写入设置文件，什么也没有更改"));
        std::cout << "数据库密码已更改：这台电脑以后用新密码登录数据库服务器。\n";
        return 0;
    }
    if (!data::ChangeDatabasePassword(file, oldPassword, newPassword, error)) return Fail(error);
    if (!data::SetDatabasePassword(newPassword)) {
        // Keep file and setting in step: put the old verifier back.
        data::ChangeDatabasePassword(file, newPassword, oldPassword, error);
        return Fail(QStringLiteral("无法写入设置文件，什么也没有更改"));
    }
    std::cout << "数据库密码已更改：" << file.toStdString() << " 和设置文件 "
              << QSettings().fileName().toStdString() << "\n";
    return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
    // print draws the cards' pages with the installed faces, which only a Gui application
    // reaches; it needs no display, so it never asks for one.
    const bool drawing = argc > 1 && qstrcmp(argv[1], "print") == 0;
    if (drawing) qputenv("QT_QPA_PLATFORM", "offscreen");
    const std::unique_ptr<QCoreApplication> app =
        drawing ? std::unique_ptr<QCoreApplication>(new QGuiApplication(argc, argv))
                : MakeAdminApplication(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Quillon"));
    QCoreApplication::setApplicationName(QStringLiteral("Quillon"));
    QStringList args = QCoreApplication::arguments();
    args.removeFirst();
    const CommandLine line = admin::ReadCommandLine(args);
    switch (line.action) {
        case CommandLine::Action::Wrong:
            return admin::TellWrongCommandLine(line);
        case CommandLine::Action::Help:
            std::cout << line.usage.toStdString() << (line.usage.endsWith(u'\n') ? "" : "\n");
            return 0;
        case CommandLine::Action::Version:
            std::cout << "quillon-admin " << QUILLON_VERSION << "\n";
            return 0;
        case CommandLine::Action::Run:
            break;
    }
    // The password that the server commands and a server desk sign in with, said once.
    if (!data::CurrentDatabase().HasFile() || IsServerCommand(line)) {
        const QString exposed = data::SettingsFileExposingPassword();
        if (!exposed.isEmpty())
            std::cerr << "注意：设置文件 " << exposed.toStdString()
                      << " 里有登录数据库服务器的密码，但这台电脑上的其他用户也能读取它。"
                         "请运行 chmod 600 "
                      << exposed.toStdString() << "，让只有你能读取它。\n";
    }
    // Every change the tool makes is in the history under the account that ran it. The tool
    // is the machine's administrator's, who holds the database itself: no operator's role
    // narrows it, whatever its name in the history.
    data::CurrentOperator() = admin::OperatorName();
    shared::ActOutsideRoles();
    if (line.Has("--data-dir")) data::SetDataFolder(line.Value("--data-dir"));
    // Every command works on the records its options name (--data-dir, or the settings' file
    // or server), made once here and put in place before the command runs.
    data::UseDatabase(data::ConfiguredDatabase());
    const QString& command = line.command;
    if (IsBackupCommand(command)) return RunBackupCommand(line);
    if (command == QLatin1String("export")) return RunExportCommand(line);
    if (command == QLatin1String("print")) return RunPrintCommand(line);
    if (command == QLatin1String("import")) return RunImportCommand(line);
    if (command == QLatin1String("report")) return RunReportCommand(line);
    if (command == QLatin1String("history")) return RunHistoryCommand(line);
    if (IsServerCommand(line)) return RunServerCommand(line);
    if (command == QLatin1String("init")) return Init(line);
    if (command == QLatin1String("generate")) return Generate(line);
    if (command == QLatin1String("set-database-password")) return SetDatabasePassword(line);
    // The command line admits no other command.
    Q_UNREACHABLE();
    return 1;
}
