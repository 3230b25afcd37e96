#include "core/startup.h"

#include <QApplication>
#include <QFileInfo>
#include <memory>

#include "base/text.h"
#include "core/forms/application.h"
#include "core/forms/dialogs.h"
#include "core/forms/messagebox.h"
#include "core/login/frmLogin.h"
#include "core/main/frmMain.h"
#include "core/pictures.h"
#include "core/setup/frmSetup.h"
#include "data/backup.h"
#include "data/connection.h"
#include "data/engine.h"
#include "data/schemacheck.h"
#include "shared/schematext.h"

namespace core {

namespace {

constexpr auto kWarningTitle = "警告";
constexpr auto kReadOnlyDatabase = "数据库文件或其文件夹只读，只能查看记录，不能保存修改：\n%1";
constexpr auto kForeignSchema =
    "数据库文件中有不是本程序建立的结构，它们可能在保存时改动或删除记录：\n%1\n"
    "请技术人员用 quillon-admin verify 检查。用“数据”菜单恢复一个备份时，"
    "恢复的数据库只按本程序的结构建立，不带这些结构。";
constexpr auto kDailyBackupFailed = "今天的自动备份没有完成，请用“数据”菜单备份数据库。\n%1";

// The login dialog; true when an operator signed in.
bool SignIn() {
    auto login = std::make_unique<frmLogin>();
    forms::ExecDialog(*login);  // returns when the dialog hides itself
    return login->OK;
}

}  // namespace

void TakeDailyBackup(const QDateTime& now) {
    // A large school's file takes seconds to copy and check.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const data::BackupResult result = data::TakeDailySnapshot(now);
    QApplication::restoreOverrideCursor();
    if (!result.ok())
        forms::MsgBox(base::Text(kDailyBackupFailed).arg(result.detail), base::Text(kWarningTitle));
}

void TellReadOnlyDatabase() {
    const QString file = data::DatabaseFile();
    if (QFileInfo::exists(file) && !data::DatabaseWritable(file))
        forms::MsgBox(base::Text(kReadOnlyDatabase).arg(file), base::Text(kWarningTitle));
}

void TellForeignSchema() {
    QList<data::SchemaFinding> findings;
    QString error;
    // A database that cannot be opened is told by the login's first statement.
    if (!data::UnrepairedSchemaOfDatabase(findings, error) || findings.isEmpty()) return;
    forms::MsgBox(base::Text(kForeignSchema).arg(shared::DescribeSchemaFindings(findings)),
                  base::Text(kWarningTitle));
}

int RunApplication(const ScreenList& screens, const CommandList& commands) {
    forms::InstallProgramLook();
    QApplication::setWindowIcon(ApplicationIcon());

    // A desktop on a server has no file of its own: the school is made there by the admin tool.
    const QString file = data::DatabaseFile();
    if (!data::ServerSelected() && !QFileInfo::exists(file)) {
        frmSetup setup(file);
        forms::ExecDialog(setup);
        if (!setup.OK) return 0;
    }
    TellReadOnlyDatabase();
    TellForeignSchema();

    int code = 0;
    while (SignIn()) {
        TakeDailyBackup();
        frmMain main(screens, commands);
        main.showMaximized();
        code = QApplication::exec();
        if (!main.SignedOut()) break;
    }
    data::SettleDatabase();
    return code;
}

}  // namespace core
