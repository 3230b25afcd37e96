// quillon-admin: makes a new database and changes the database password, from a terminal or a
// script. It never overwrites an existing database file.

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStringList>
#include <cstdio>
#include <iostream>
#include <string>

#include "admin_backup.h"
#include "admin_export.h"
#include "admin_history.h"
#include "admin_import.h"
#include "admin_server.h"
#include "base/characters.h"
#include "data/backup.h"
#include "data/connection.h"
#include "data/database.h"
#include "data/engine.h"
#include "data/history.h"
#include "data/schema.h"
#include "generator/generator.h"
#include "shared/newdatabase.h"
#include "terminal.h"

namespace {

using admin::Ask;
using admin::AskSecret;
using admin::Fail;
using admin::ReadLine;

// The commands in the order of a school's work: making the database, looking after it,
// bringing records in and out, the history, the server, the password.
constexpr auto kHelp =
    "用法：quillon-admin <命令> [选项]\n"
    "\n"
    "建立数据库：\n"
    "  init [--data-dir DIR] [--user NAME] [--password-stdin]\n"
    "      建立 DIR/Data/Status.db（默认在程序的数据文件夹里）：数据表、数据库密码的校验值\n"
    "      和第一个操作员帐户。程序询问用户名和密码（密码输入两次，不显示）；--user 给出\n"
    "      用户名，--password-stdin 从标准输入的一行读密码。已有的数据库文件从不覆盖。\n"
    "  generate --students N [--seed S] [--data-dir DIR] [--user NAME] [--password-stdin]\n"
    "      像 init 一样建立新数据库，再填入一所生成的学校：N 个学生（每 250 人一个班，\n"
    "      每人 20 个成绩，约 4 条奖惩）。同样的 seed 得到同样的学校。各表的行数写到标准\n"
    "      输出。\n"
    "\n"
    "备份和检查：\n"
    "  backup [--data-dir DIR] [--to FILE]\n"
    "      把数据库的快照写到 FILE 并检查，默认写到\n"
    "      DIR/Data/Backups/Status-YYYYMMDD-HHMMSS.db（那里保留最新的 14 个）。\n"
    "  restore --from FILE [--data-dir DIR] [--yes]\n"
    "      FILE 通过 verify 的检查后，用它替换数据库。先列出它和现在的数据库的日期和\n"
    "      记录数，再询问（--yes 不问）。替换前现在的数据库先存一份快照到\n"
    "      DIR/Data/Backups。\n"
    "  verify [FILE] [--data-dir DIR]\n"
    "      检查 FILE（默认是数据库本身）：完整性、八个数据表和它们的列、数据库密码；\n"
    "      然后列出记录数，以及每个不是程序建立的对象（拒绝）和程序打开文件时会补上的\n"
    "      对象（只列出）。\n"
    "\n"
    "导入和导出：\n"
    "  import --kind students|scores|classes|courses --from FILE [--encoding E] [--dry-run]\n"
    "         [--update] [--skip-refused] [--data-dir DIR]\n"
    "      按各窗口添加记录时的规则检查 CSV、文本或 .xlsx 文件的每一行，先存一份快照，\n"
    "      再在一个事务里写入。编号已有的行跳过（--update：更新）。报告写到标准输出；\n"
    "      有被拒绝的行时退出码是 1，这时什么也不写，除非给了 --skip-refused。\n"
    "  export --table TABLE --format csv|xlsx --to FILE [--data-dir DIR]\n"
    "      把八个数据表之一写成 CSV 文件（UTF-8，CRLF）或 Excel 文件。文件写完整后才\n"
    "      出现。\n"
    "\n"
    "变更记录：\n"
    "  history --prune-before YYYY-MM-DD [--data-dir DIR]\n"
    "      先给整个数据库存一份快照，再删去那一天以前的变更记录；说明删去了多少条。\n"
    "\n"
    "数据库服务器（PostgreSQL）：\n"
    "  init --server CONN [--owner ROLE] [--user NAME] [--password-stdin]\n"
    "      在空的 PostgreSQL 数据库里建立数据表和第一个操作员帐户。CONN 是 libpq 的\n"
    "      连接字符串或服务（\"host=... dbname=... user=...\"，\"service=quillon\"）；不要\n"
    "      在里面写密码：密码来自 ~/.pgpass 或 DatabasePassword 设置。--owner 让 ROLE\n"
    "      成为数据表的所有者。\n"
    "  copy --from-file DIR --to-server CONN\n"
    "      在一个事务里把 DIR/Data/Status.db 搬进空的服务器数据库，提交前比较每个表。\n"
    "  copy --from-server CONN --to-file DIR\n"
    "      反过来：用服务器上各表的所有行建立新的 DIR/Data/Status.db。\n"
    "\n"
    "数据库密码：\n"
    "  set-database-password [--data-dir DIR] [--password-stdin] [--yes]\n"
    "      同时更改 DatabasePassword 设置和数据库文件的校验值。这个设置属于整个用户帐户\n"
    "      （~/.config/Quillon/Quillon.conf），不只属于一所学校：这个帐户的其他数据库文件\n"
    "      （其他 --data-dir 的学校）和 Data/Backups 里的备份以后都要用新密码才能打开，\n"
    "      在改过它们自己的密码以前打不开。命令先列出这些，再询问（--yes 不问）。\n"
    "      --password-stdin 从标准输入的两行读旧密码和新密码。在连接数据库服务器的电脑上\n"
    "      没有数据库文件：服务器要先接受新密码，才把它写进设置。\n"
    "\n"
    "  --help\n"
    "      显示这段说明。\n"
    "  --version\n"
    "      显示版本。\n"
    "\n"
    "退出码：0 完成，1 被拒绝或失败（backup、restore 和 verify 被拒绝时什么也没有改），\n"
    "2 命令行不对。\n";

constexpr int kMostStudents = 10'000'000;

struct Options {
    QString command;
    QString dataDir;
    QString user;
    bool userGiven = false;
    bool passwordStdin = false;
    bool yes = false;
    int students = 0;
    quint64 seed = 1;
};

// Scripts tell a refusal (1) from a command line that is wrong (2).
constexpr int kUsageError = 2;

bool ParseOptions(const QStringList& args, Options& options, QString& error) {
    if (args.isEmpty()) {
        error = QStringLiteral("没有给出命令（见 --help）");
        return false;
    }
    options.command = args.first();
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString& arg = args.at(i);
        const bool hasValue = i + 1 < args.size();
        if (arg == QLatin1String("--data-dir") && hasValue) {
            options.dataDir = args.at(++i);
        } else if (arg == QLatin1String("--user") && hasValue) {
            options.user = args.at(++i);
            options.userGiven = true;
        } else if (arg == QLatin1String("--students") && hasValue) {
            options.students = args.at(++i).toInt();
        } else if (arg == QLatin1String("--seed") && hasValue) {
            options.seed = args.at(++i).toULongLong();
        } else if (arg == QLatin1String("--password-stdin")) {
            options.passwordStdin = true;
        } else if (arg == QLatin1String("--yes") &&
                   options.command == QLatin1String("set-database-password")) {
            options.yes = true;
        } else {
            error = QStringLiteral("不认识的选项或选项缺少值：%1（见 --help）").arg(arg);
            return false;
        }
    }
    return true;
}

// Makes a new database file with its first account, asking for what the options leave out.
int CreateWithAccount(const Options& options, const QString& file) {
    if (QFileInfo::exists(file)) return Fail(QStringLiteral("%1 已经存在，保持原样").arg(file));
    const QString name = options.userGiven ? options.user : Ask("用户名称：");
    // A name that looks like another (a mark that turns it round, an unseen space) or that other
    // tools cut short (a NUL) is never an account; the program's own boxes refuse them too.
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
    if (!shared::CreateNewDatabase(file, name, password, error)) return Fail(error);
    return 0;
}

int Init(const Options& options) {
    const QString file = data::DatabaseFile();
    if (const int rc = CreateWithAccount(options, file)) return rc;
    std::cout << "已建立 " << file.toStdString() << "\n";
    return 0;
}

int Generate(const Options& options) {
    // Beyond ten million the school's numbers and the file's size stop making sense.
    if (options.students <= 0 || options.students > kMostStudents)
        return Fail(QStringLiteral("--students 要给 1 到 %1 之间的数").arg(kMostStudents));
    const QString file = data::DatabaseFile();
    if (const int rc = CreateWithAccount(options, file)) return rc;
    QString error;
    // What is being made goes to standard error as it is made; the counts of what the file
    // holds in the end go to standard output, for a script to read.
    const auto progress = [](const QString& line) { std::cerr << line.toStdString() << "\n"; };
    if (!generator::GenerateSchool(file, {options.students, options.seed}, progress, error))
        return Fail(error);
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
void WarnOfTheWholeAccount(const data::Database& database, const Options& options) {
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
    data::SetDataFolder(options.dataDir);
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

int SetDatabasePassword(const Options& options) {
    // On a server desk there is no file: the setting is the password this desk signs in to
    // the server with, and the server must accept the new one before the setting takes it.
    const std::shared_ptr<data::Database> database = data::ConfiguredDatabase();
    const bool onServer = !database->HasFile();
    const QString file = database->File();
    if (!onServer && !QFileInfo::exists(file))
        return Fail(QStringLiteral("没有数据库文件 %1，什么也没有更改").arg(file));
    WarnOfTheWholeAccount(*database, options);
    QString oldPassword;
    QString newPassword;
    QString confirmation;
    if (options.passwordStdin) {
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
    if (!options.yes && !Confirmed()) return Fail(QStringLiteral("什么也没有更改"));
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
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Quillon"));
    QCoreApplication::setApplicationName(QStringLiteral("Quillon"));
    QStringList args = QCoreApplication::arguments();
    args.removeFirst();
    if (args.isEmpty() || args.first() == QLatin1String("--help") ||
        args.first() == QLatin1String("-h")) {
        std::cout << kHelp;
        return args.isEmpty() ? kUsageError : 0;
    }
    if (args.first() == QLatin1String("--version")) {
        std::cout << "quillon-admin " << QUILLON_VERSION << "\n";
        return 0;
    }
    // Every change the tool makes is in the history under the account that ran it.
    data::CurrentOperator() = admin::OperatorName();
    if (IsBackupCommand(args.first())) return RunBackupCommand(args);
    if (args.first() == QLatin1String("export")) return RunExportCommand(args);
    if (args.first() == QLatin1String("import")) return RunImportCommand(args);
    if (args.first() == QLatin1String("history")) return RunHistoryCommand(args.mid(1));
    if (IsServerCommand(args)) return RunServerCommand(args);
    Options options;
    QString error;
    if (!ParseOptions(args, options, error)) return Fail(error, kUsageError);
    if (!options.dataDir.isEmpty()) data::SetDataFolder(options.dataDir);
    if (options.command == QLatin1String("init")) return Init(options);
    if (options.command == QLatin1String("generate")) return Generate(options);
    if (options.command == QLatin1String("set-database-password"))
        return SetDatabasePassword(options);
    return Fail(QStringLiteral("不认识的命令：%1（见 --help）").arg(options.command), kUsageError);
}
