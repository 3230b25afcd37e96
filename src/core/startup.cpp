#include "core/startup.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <cerrno>
#include <memory>

#include "base/text.h"
#include "core/login/frmLogin.h"
#include "core/main/frmMain.h"
#include "core/pictures.h"
#include "core/setup/frmSetup.h"
#include "data/backup.h"
#include "data/connection.h"
#include "data/database.h"
#include "data/engine.h"
#include "data/schemacheck.h"
#include "forms/application.h"
#include "forms/dialogs.h"
#include "forms/messagebox.h"
#include "shared/schematext.h"

namespace core {

namespace {

using forms::kWarningTitle;
constexpr auto kReadOnlyDatabase = "数据库文件或其文件夹只读，只能查看记录，不能保存修改：\n%1";
constexpr auto kForeignSchema =
    "数据库文件中有不是本程序建立的结构，它们可能在保存时改动或删除记录：\n%1\n"
    "请技术人员用 quillon-admin verify 检查。用“数据”菜单恢复一个备份时，"
    "恢复的数据库只按本程序的结构建立，不带这些结构。";
constexpr auto kExposedSettings =
    "设置文件 %1 里有登录数据库服务器的密码，但这台电脑上的其他用户也能读取这个文件。"
    "请在终端里运行下面的命令，让只有你能读取它：\nchmod 600 %1";
constexpr auto kDailyBackupFailed = "今天的自动备份没有完成，请用“数据”菜单备份数据库。\n%1";
// Why, in the words of the office: the folder is named so that someone can put it right.
constexpr auto kDailyCannotRead = "无法读取数据库文件。";
constexpr auto kDailyPasswordWrong = "数据库密码不对。";
constexpr auto kDailyUnsound = "备份没有通过检查，数据库可能已损坏，请联系管理员。";
constexpr auto kDailyInUse = "数据库正被其他程序使用。";
constexpr auto kDailyDiskFull = "备份文件夹所在的磁盘已满：%1";
constexpr auto kDailyNoPermission = "没有写入备份文件夹的权限：%1";
constexpr auto kDailyReadOnlyDisk = "备份文件夹所在的磁盘是只读的：%1";
constexpr auto kDailyFileInTheWay = "备份文件夹的位置上有一个同名的文件：%1";
constexpr auto kDailyCannotWrite = "无法写入备份文件夹：%1";

// The login dialog; true when an operator signed in.
bool SignIn() {
    auto login = std::make_unique<frmLogin>();
    forms::ExecDialog(*login);  // returns when the dialog hides itself
    return login->OK;
}

// The reason a daily snapshot failed, for a clerk: never the engine's or the system's English.
QString DailyBackupReason(const data::BackupResult& result) {
    using data::BackupProblem;
    const QString folder = QDir::toNativeSeparators(data::BackupsFolder());
    switch (result.problem) {
        case BackupProblem::Unreadable:
            return base::Text(kDailyCannotRead);
        case BackupProblem::WrongPassword:
            return base::Text(kDailyPasswordWrong);
        case BackupProblem::InUse:
            return base::Text(kDailyInUse);
        case BackupProblem::Failed:
            break;
        default:
            return base::Text(kDailyUnsound);
    }
    switch (result.systemError) {
        case ENOSPC:
        case EDQUOT:
            return base::Text(kDailyDiskFull).arg(folder);
        case EACCES:
        case EPERM:
            return base::Text(kDailyNoPermission).arg(folder);
        case EROFS:
            return base::Text(kDailyReadOnlyDisk).arg(folder);
        case ENOTDIR:
        case EEXIST:
            return base::Text(kDailyFileInTheWay).arg(folder);
        default:
            return base::Text(kDailyCannotWrite).arg(folder);
    }
}

}  // namespace

void TakeDailyBackup(const QDateTime& now) {
    // A large school's file takes seconds to copy and check.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const data::BackupResult result = data::TakeDailySnapshot(now);
    QApplication::restoreOverrideCursor();
    if (!result.ok())
        forms::MsgBox(base::Text(kDailyBackupFailed).arg(DailyBackupReason(result)),
                      base::Text(kWarningTitle));
}

void TellReadOnlyDatabase() {
    const QString file = data::DatabaseFile();
    if (QFileInfo::exists(file) && !data::DatabaseWritable(file))
        forms::MsgBox(base::Text(kReadOnlyDatabase).arg(file), base::Text(kWarningTitle));
}

void TellExposedSettings() {
    // The password of a file's database guards nothing that its folder does not guard already.
    if (data::CurrentDatabase().HasFile()) return;
    const QString file = data::SettingsFileExposingPassword();
    if (!file.isEmpty())
        forms::MsgBox(base::Text(kExposedSettings).arg(QDir::toNativeSeparators(file)),
                      base::Text(kWarningTitle));
}

void TellForeignSchema() {
    QList<data::SchemaFinding> findings;
    QString error;
    // A database that cannot be opened is told by the login's first statement.
    if (!data::UnrepairedSchemaOfDatabase(findings, error) || findings.isEmpty()) return;
    forms::MsgBox(base::Text(kForeignSchema).arg(shared::DescribeSchemaFindings(findings)),
                  base::Text(kWarningTitle));
}

int RunApplication(std::shared_ptr<data::Database> database, const ScreenList& screens,
                   const CommandList& commands, const CommandList& teaching) {
    forms::InstallProgramLook();
    QApplication::setWindowIcon(ApplicationIcon());
    // Every statement runs on `database` for as long as the program runs.
    data::UseDatabase(database);
    struct PutBack {
        ~PutBack() { data::UseDatabase(nullptr); }
    } const putBack;

    // A desktop on a server has no file of its own: the school is made there by the admin tool.
    const QString file = database->File();
    if (database->HasFile() && !QFileInfo::exists(file)) {
        frmSetup setup(file);
        forms::ExecDialog(setup);
        if (!setup.OK) return 0;
    }
    TellExposedSettings();
    TellReadOnlyDatabase();
    TellForeignSchema();
    // What an earlier run, killed half-way, left behind.
    data::RemoveLeftovers();

    int code = 0;
    while (SignIn()) {
        TakeDailyBackup();
        frmMain main(screens, commands, teaching);
        main.showMaximized();
        code = QApplication::exec();
        if (!main.SignedOut()) break;
    }
    data::SettleDatabase();
    return code;
}

}  // namespace core
