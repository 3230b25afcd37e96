/*
 * Puts the operator's side around the database's own backup and restore: checks, file choice, wait
 * cursor and the message at the end. Both commands first turn away a database without a file, then
 * an operator whose role does not allow the work, and only then ask for a file. The work itself is
 * Database::Snapshot or Database::Restore, whose BackupResult is turned into words here. A restore
 * calls back in the middle to show the chosen file beside the current database, and goes on only
 * if the operator agrees. SignedInAccountRemains is for the caller to ask after a restore that
 * succeeded.
 */
#include "menu/databasebackup.h"

#include <QApplication>
#include <QDate>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/text.h"
#include "data/backup.h"
#include "data/connection.h"
#include "data/database.h"
#include "data/runquery.h"
#include "forms/dialogs.h"
#include "forms/messagebox.h"
#include "shared/access.h"
#include "shared/schematext.h"
#include "shared/session.h"

namespace screens {

using base::Text;

namespace {

using forms::kHintTitle;
using forms::kWarningTitle;

constexpr auto kBackupCaption = "备份数据库";
constexpr auto kRestoreCaption = "恢复数据库";
constexpr auto kFileFilter = "数据库文件 (*.db);;所有文件 (*)";
constexpr auto kBackupName = "学籍备份-%1.db";  // the date, yyyyMMdd

constexpr auto kBackedUp = "备份完成，已检查无误。\n%1\n班级 %2，学生 %3，成绩 %4，奖惩 %5";
constexpr auto kBackupFailed = "备份没有完成：%1";
constexpr auto kCannotReadDatabase = "无法读取数据库文件。";
constexpr auto kDatabasePasswordWrong = "数据库密码不对。";
constexpr auto kSnapshotUnsound = "备份文件没有通过检查，数据库可能已损坏。";
constexpr auto kCannotWrite = "无法写入所选位置。";
constexpr auto kBackupOnServer = "数据库在服务器上，请由管理员用服务器的工具备份。";

constexpr auto kConfirmPrompt = "用所选文件替换当前数据库吗？替换前会先备份当前数据库。";
constexpr auto kChosenHeader = "所选文件";
constexpr auto kCurrentHeader = "当前数据库";
// The length of this list sets the number of rows in the restore question, and Column must give
// its values in the same order.
const char* const kRowLabels[] = {"修改日期", "班级", "学生", "成绩", "奖惩"};
constexpr auto kNoValue = "—";
constexpr auto kRestoreButton = "恢复";
constexpr auto kCancelButton = "取消";
constexpr auto kDateFormat = "yyyy-MM-dd HH:mm";

constexpr auto kRestored = "数据库已恢复。\n恢复前的数据库已备份为：\n%1";
constexpr auto kLeftOut =
    "\n所选文件中下列结构不是本程序的，恢复的数据库没有带上（所选文件保留原样）：\n%1";
// RestoreRefusal adds this to each reason it words, so it begins with its own line break.
constexpr auto kNothingChanged = "\n数据库没有改动。";
constexpr auto kUnreadable = "无法读取所选文件。";
constexpr auto kNotADatabase = "所选文件不是数据库文件。";
constexpr auto kDamaged = "所选文件已损坏，没有通过完整性检查。";
constexpr auto kMissingTable = "所选文件缺少数据表 %1。";
constexpr auto kColumnOrder = "所选文件中数据表 %1 的列与本程序的不同。";
constexpr auto kWrongPassword = "所选文件的数据库密码与当前设置的不同。";
constexpr auto kSameFile = "所选文件就是正在使用的数据库。";
// Any other copy of the program that has the file open holds it, even one standing idle at
// its login dialog: the file can be replaced only once every other copy is closed.
constexpr auto kInUse =
    "还有其他的 Quillon 打开着这个数据库（在这台或别的电脑上，停在登录窗口的也算）。\n"
    "请先关闭其他所有的 Quillon，再恢复。";
constexpr auto kRestoreFailed = "恢复没有完成：%1";
constexpr auto kRestoreOnServer = "数据库在服务器上，不能用文件恢复。";

constexpr auto kUserById = "select * from user_Form where user_ID=?";

// A large school's file takes seconds to copy and check; the cursor says the program works.
struct BusyCursor {
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    // Qt keeps override cursors on a stack, and each one set must be restored once; a copy would
    // restore twice and take away a cursor that is not its own.
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

// The operator is asked in the middle of the work: the ordinary cursor meanwhile.
struct CursorSetAside {
    // Use this only while a BusyCursor is alive. With no cursor to take off, the constructor would
    // change nothing, but the destructor would still set a wait cursor that nobody restores.
    CursorSetAside() { QApplication::restoreOverrideCursor(); }
    ~CursorSetAside() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    CursorSetAside(const CursorSetAside&) = delete;
    CursorSetAside& operator=(const CursorSetAside&) = delete;
};

QString BackupFailure(const data::BackupResult& result) {
    using data::BackupProblem;
    // The server's message is a whole sentence of its own, so it returns before the others are set
    // into kBackupFailed.
    if (result.problem == BackupProblem::OnServer) return Text(kBackupOnServer);
    QString reason;
    switch (result.problem) {
        case BackupProblem::Unreadable:
            reason = Text(kCannotReadDatabase);
            break;
        case BackupProblem::WrongPassword:
            reason = Text(kDatabasePasswordWrong);
            break;
        case BackupProblem::Failed:
            reason = Text(kCannotWrite);
            break;
        // Problems without a case of their own are told as a copy that did not pass its check.
        default:
            reason = Text(kSnapshotUnsound);
            break;
    }
    // The detail goes on a line below the reason and is left out when there is none.
    if (!result.detail.isEmpty()) reason += u'\n' + result.detail;
    return Text(kBackupFailed).arg(reason);
}

// Gives the message for a restore that did not happen. None and Declined give an empty text, so
// the caller must deal with them before showing a box.
QString RestoreRefusal(const data::BackupResult& result) {
    using data::BackupProblem;
    QString text;
    switch (result.problem) {
        case BackupProblem::None:
        case BackupProblem::Declined:
            return {};
        case BackupProblem::Unreadable:
            text = Text(kUnreadable);
            break;
        case BackupProblem::NotADatabase:
            text = Text(kNotADatabase);
            break;
        case BackupProblem::Damaged:
            text = Text(kDamaged);
            break;
        case BackupProblem::MissingTable:
            text = Text(kMissingTable).arg(result.table);
            break;
        case BackupProblem::ColumnOrder:
            text = Text(kColumnOrder).arg(result.table);
            break;
        case BackupProblem::WrongPassword:
            text = Text(kWrongPassword);
            break;
        case BackupProblem::SameFile:
            text = Text(kSameFile);
            break;
        case BackupProblem::InUse:
            text = Text(kInUse);
            break;
        case BackupProblem::Failed:
            text = Text(kRestoreFailed).arg(result.detail);
            break;
        case BackupProblem::OnServer:
            text = Text(kRestoreOnServer);
            break;
    }
    return text + Text(kNothingChanged);
}

QStringList Column(const data::BackupResult& result) {
    // A result that failed still fills each row, with a dash, so ConfirmRestore can read the
    // column by row number without checking its length.
    if (!result.ok()) return QStringList(std::size(kRowLabels), Text(kNoValue));
    return {result.modified.toString(QLatin1String(kDateFormat)),
            QString::number(result.counts.classes), QString::number(result.counts.students),
            QString::number(result.counts.scores), QString::number(result.counts.prizes)};
}

// Whether the signed-in operator's role allows `operation`; the operator is told when not.
bool Permitted(shared::Operation operation) {
    QString why;
    if (shared::May(operation, why)) return true;
    forms::MsgBox(why, Text(kWarningTitle));
    return false;
}

// The question before a restore: the chosen file's date and counts beside the database's.
bool ConfirmRestore(QWidget* parent, const data::BackupResult& chosen,
                    const data::BackupResult& current) {
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("restoreConfirm"));
    dialog.setWindowTitle(Text(kRestoreCaption));
    auto* layout = new QVBoxLayout(&dialog);
    auto* prompt = new QLabel(Text(kConfirmPrompt), &dialog);
    prompt->setObjectName(QStringLiteral("lblPrompt"));
    layout->addWidget(prompt);

    // Row 0 holds the two headers and column 0 the labels, so value row 0 stands in grid row 1.
    // The grid has no parent until addLayout below hands it to the dialog's layout.
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(24);
    grid->addWidget(new QLabel(Text(kChosenHeader), &dialog), 0, 1);
    grid->addWidget(new QLabel(Text(kCurrentHeader), &dialog), 0, 2);
    const QStringList chosenColumn = Column(chosen);
    const QStringList currentColumn = Column(current);
    for (int row = 0; row < static_cast<int>(std::size(kRowLabels)); ++row) {
        grid->addWidget(new QLabel(Text(kRowLabels[row]), &dialog), row + 1, 0);
        auto* mine = new QLabel(chosenColumn.at(row), &dialog);
        mine->setObjectName(QStringLiteral("lblChosen(%1)").arg(row));
        auto* theirs = new QLabel(currentColumn.at(row), &dialog);
        theirs->setObjectName(QStringLiteral("lblCurrent(%1)").arg(row));
        grid->addWidget(mine, row + 1, 1);
        grid->addWidget(theirs, row + 1, 2);
    }
    layout->addLayout(grid);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* restore = new QPushButton(Text(kRestoreButton), &dialog);
    restore->setObjectName(QStringLiteral("cmdRestore"));
    auto* cancel = new QPushButton(Text(kCancelButton), &dialog);
    cancel->setObjectName(QStringLiteral("cmdCancel"));
    // Replacing the records is never the answer a stray Enter gives.
    cancel->setDefault(true);
    buttons->addWidget(restore);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    QObject::connect(restore, &QPushButton::clicked, &dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    // Closing the dialog in any way other than the restore button does not give Accepted, and so
    // counts as a refusal.
    return forms::ExecDialog(dialog) == QDialog::Accepted;
}

}  // namespace

// Each early return before Snapshot leaves without writing a file. The day in the proposed name
// comes from the caller, not from the clock here.
void BackUpDatabase(data::Database& database, QWidget* parent, const QDate& today) {
    // No file to ask for: a server's records are kept by the server's own backups.
    if (!database.HasFile()) {
        forms::MsgBox(Text(kBackupOnServer), Text(kWarningTitle));
        return;
    }
    if (!Permitted(shared::Operation::Backup)) return;
    const QString name = Text(kBackupName).arg(today.toString(QStringLiteral("yyyyMMdd")));
    const QString target = forms::AskForFile(
        parent, forms::FileKind::Backup,
        forms::SaveQuestion(Text(kBackupCaption), name, Text(kFileFilter), QStringLiteral("db")));
    // An empty name means that the operator chose no file; that is no failure, so nothing is said.
    if (target.isEmpty()) return;
    data::BackupResult result;
    {
        // The inner block ends the wait cursor before any message box opens; `result` is declared
        // outside it to outlive the cursor.
        BusyCursor busy;
        result = database.Snapshot(target);
    }
    if (!result.ok()) {
        forms::MsgBox(BackupFailure(result), Text(kWarningTitle));
        return;
    }
    // Each arg fills the lowest-numbered place still open, so the calls must keep the order of
    // kBackedUp: the file goes to %1, the classes to %2, and so on to the prizes at %5.
    forms::MsgBox(Text(kBackedUp)
                      .arg(QDir::toNativeSeparators(result.file))
                      .arg(result.counts.classes)
                      .arg(result.counts.students)
                      .arg(result.counts.scores)
                      .arg(result.counts.prizes),
                  Text(kHintTitle));
}

// True means that the database was replaced; the caller then closes its open screens and checks
// the signed-in account. Each false means that no restore was completed, whether refused,
// cancelled or failed.
bool RestoreDatabase(data::Database& database, QWidget* parent) {
    if (!database.HasFile()) {
        forms::MsgBox(Text(kRestoreOnServer), Text(kWarningTitle));
        return false;
    }
    if (!Permitted(shared::Operation::Restore)) return false;
    // Until the operator restores from elsewhere, the choice starts among the automatic
    // snapshots, beside the database when there are none yet.
    const QString backups = data::BackupsFolder();
    const QString first =
        QFileInfo(backups).isDir() ? backups : QFileInfo(database.File()).absolutePath();
    const QString file =
        forms::AskForFile(parent, forms::FileKind::Restore,
                          forms::OpenQuestion(Text(kRestoreCaption), Text(kFileFilter)), first);
    if (file.isEmpty()) return false;
    // The chosen file is checked in the copy that is restored; the question comes between
    // that check and the replacing.
    const auto ask = [&](const data::BackupResult& chosen) {
        // The current records are counted before the cursor is set aside, so the wait cursor still
        // shows during the count. If the count fails, the question is asked all the same, with
        // dashes in that column.
        const data::BackupResult current = database.Count();
        // Lives until the dialog has closed, then puts the wait cursor back for the rest of the
        // restore. This relies on `ask` running inside Restore, while `busy` below still stands.
        const CursorSetAside asking;
        return ConfirmRestore(parent, chosen, current);
    };
    data::BackupResult result;
    {
        BusyCursor busy;
        result = database.Restore(file, ask);
    }
    // Must come before the general failure test: the operator has just said no, and RestoreRefusal
    // would give an empty message for it.
    if (result.problem == data::BackupProblem::Declined) return false;
    if (!result.ok()) {
        forms::MsgBox(RestoreRefusal(result), Text(kWarningTitle));
        return false;
    }
    // The file named here is the backup of the database as it was before the restore, not the file
    // the operator chose.
    QString restored = Text(kRestored).arg(QDir::toNativeSeparators(result.file));
    if (!result.findings.isEmpty())
        restored += Text(kLeftOut).arg(shared::DescribeSchemaFindings(result.findings));
    forms::MsgBox(restored, Text(kHintTitle));
    return true;
}

// Looks the account up in the database as it now is, so it tells something new only after the
// restore. A query that fails counts as an account that is gone, which makes the caller sign the
// operator out rather than leave an unconfirmed one signed in.
bool SignedInAccountRemains() {
    QString status;
    auto rows = data::RunQuery(Text(kUserById), {shared::CurrentUser()}, status);
    return rows && !rows->AtEnd();
}

}  // namespace screens
