// quillon-admin history: the change history is kept by the program and changed by nobody; the
// one thing done to it from outside is removing old changes, and with them the sign-in log's
// old attempts, after a snapshot of the file.

#include "admin_history.h"

#include <QDate>
#include <QFileInfo>
#include <QStringList>
#include <iostream>

#include "data/backup.h"
#include "data/connection.h"
#include "data/database.h"
#include "data/history.h"
#include "data/signins.h"
#include "terminal.h"

namespace {

using admin::Fail;

}  // namespace

int RunHistoryCommand(const admin::CommandLine& line) {
    const QString before = line.Value("--prune-before");
    const QDate day = QDate::fromString(before, QStringLiteral("yyyy-MM-dd"));
    if (!day.isValid()) return Fail(QStringLiteral("%1 不是日期（YYYY-MM-DD）").arg(before));
    if (day > QDate::currentDate()) return Fail(QStringLiteral("%1 在今天以后").arg(before));
    data::Database& database = data::CurrentDatabase();
    const QString file = database.File();
    if (database.HasFile() && !QFileInfo::exists(file))
        return Fail(QStringLiteral("没有数据库文件 %1").arg(file));
    // The program takes no snapshot of a server: its backups are the server's own, and the
    // entries removed are in the last of them.
    const data::BackupResult snapshot = database.SnapshotBeforeChange(QStringLiteral("prune"));
    if (!snapshot.ok())
        return Fail(QStringLiteral("无法存快照，所以什么也没有删去（%1）").arg(snapshot.detail));
    qint64 removed = 0;
    QString error;
    if (!data::PruneHistory(before, removed, error)) return Fail(error);
    std::cout << "已删去 " << before.toStdString() << " 以前的 " << removed << " 条变更记录。\n";
    // The sign-in log goes with the history: both say who did what, and are kept as long.
    if (!data::PruneSignIns(before, removed, error)) return Fail(error);
    std::cout << "已删去 " << before.toStdString() << " 以前的 " << removed << " 条登录记录。\n";
    if (snapshot.file.isEmpty())
        std::cout << "没有存快照：记录在 DatabaseServer 设置指定的数据库服务器上，"
                     "它的备份用服务器自己的工具（pg_dump）。\n";
    else
        std::cout << "删去以前存的快照：" << snapshot.file.toStdString() << "\n";
    return 0;
}
