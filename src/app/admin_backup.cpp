/*
 * Carries out the backup, verify and restore commands by calling the data layer and putting its
 * results into words for the terminal. RunBackupCommand picks the command; each one turns a failed
 * result into text with Describe and leaves through Refuse, or prints the record counts and
 * returns kDone. Differences in the database's structure are worded by Finding and listed by
 * PrintFindings.
 */
#include "admin_backup.h"

#include <QDateTime>
#include <QFileInfo>
#include <algorithm>
#include <iostream>
#include <string>

#include "data/backup.h"
#include "data/connection.h"
#include "terminal.h"

namespace {

using admin::CommandLine;

constexpr int kDone = 0;
constexpr int kRefused = 1;

int Refuse(const QString& message) { return admin::Fail(message, kRefused); }

// Words for a failed result, with the detail, if there is one, after a colon: Failed with detail
// "x" gives "操作失败：x". None and Declined give an empty text, so callers deal with those two before
// building a sentence around it.
QString Describe(const data::BackupResult& result) {
    using data::BackupProblem;
    QString text;
    switch (result.problem) {
        case BackupProblem::None:
            return {};
        case BackupProblem::Unreadable:
            text = QStringLiteral("文件无法读取");
            break;
        case BackupProblem::NotADatabase:
            text = QStringLiteral("文件不是数据库");
            break;
        case BackupProblem::Damaged:
            text = QStringLiteral("文件已损坏（完整性检查）");
            break;
        case BackupProblem::MissingTable:
            text = QStringLiteral("文件里没有数据表 %1").arg(result.table);
            break;
        case BackupProblem::ColumnOrder:
            text = QStringLiteral("数据表 %1 的列与程序的不同").arg(result.table);
            break;
        case BackupProblem::WrongPassword:
            text = QStringLiteral("文件用 DatabasePassword 设置的密码打不开");
            break;
        case BackupProblem::SameFile:
            text = QStringLiteral("这个文件就是数据库本身");
            break;
        case BackupProblem::InUse:
            text = QStringLiteral(
                "数据库在程序的另一个副本里打开着（在这台电脑或别的电脑上，哪怕只停在登录窗口）；"
                "请关闭其他所有副本后再试");
            break;
        case BackupProblem::Failed:
            text = QStringLiteral("操作失败");
            break;
        case BackupProblem::Declined:
            return {};
        case BackupProblem::OnServer:
            text = QStringLiteral(
                "记录在 DatabaseServer 设置指定的数据库服务器上；请用服务器自己的工具（pg_dump）"
                "备份");
            break;
    }
    if (!result.detail.isEmpty()) text += QStringLiteral("：") + result.detail;
    return text;
}

// The kinds of object the engine keeps, in the office's words.
QString ObjectKind(const QString& type) {
    // A type not listed here is returned unchanged, in the engine's own word.
    if (type == QLatin1String("trigger")) return QStringLiteral("触发器");
    if (type == QLatin1String("index")) return QStringLiteral("索引");
    if (type == QLatin1String("table")) return QStringLiteral("数据表");
    if (type == QLatin1String("view")) return QStringLiteral("视图");
    return type;
}

// Triggers and indexes are named with the table they sit on. The placeholders are filled by
// number, not by place: trigger "t" on table "s" reads "数据表 s 上的触发器 t 不是程序建立的".
QString Finding(const data::SchemaFinding& finding) {
    using Kind = data::SchemaFinding::Kind;
    const QString kind = ObjectKind(finding.type);
    switch (finding.kind) {
        case Kind::Foreign:
            return finding.type == QLatin1String("trigger") ||
                           finding.type == QLatin1String("index")
                       ? QStringLiteral("数据表 %3 上的%1 %2 不是程序建立的")
                             .arg(kind, finding.name, finding.table)
                       : QStringLiteral("%1 %2 不是程序建立的").arg(kind, finding.name);
        case Kind::NotATable:
            return QStringLiteral("%1 是%2，不是数据表").arg(finding.name, kind);
        case Kind::Missing:
            return QStringLiteral("缺少%1 %2（程序打开这个文件时会补上）").arg(kind, finding.name);
        case Kind::Altered:
            return QStringLiteral("%1 %2 与程序建立的不同（程序打开这个文件时会改回）")
                .arg(kind, finding.name);
    }
    return {};
}

// An empty list prints nothing, so Verify can call this after a pass without testing first.
void PrintFindings(const QList<data::SchemaFinding>& findings, const char* lead) {
    for (const data::SchemaFinding& finding : findings)
        std::cout << lead << Finding(finding).toStdString() << "\n";
}

QString Date(const QDateTime& when) { return when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); }

int Backup(const CommandLine& line) {
    const QString to = line.Value("--to");
    // Without --to the data layer picks the file in its backups folder; a relative --to is
    // resolved against the working directory.
    const data::BackupResult result =
        to.isEmpty() ? data::SnapshotIntoBackups()
                     : data::SnapshotDatabase(QFileInfo(to).absoluteFilePath());
    if (!result.ok()) return Refuse(QStringLiteral("没有备份：") + Describe(result));
    std::cout << "已写入 " << result.file.toStdString() << "（"
              << admin::CountsText(result.counts).toStdString() << "）\n";
    return kDone;
}

// Three checks in turn, each needing the one before: the records, the history chain, then the
// structure. With no operand they run on the current database, otherwise on the named file, opened
// with the configured password.
int Verify(const CommandLine& line) {
    const QString& operand = line.operand;
    const QString file = operand.isEmpty() ? data::DatabaseFile() : operand;
    const data::BackupResult result = operand.isEmpty()
                                          ? data::CheckDatabase()
                                          : data::CheckDatabaseFile(file, data::DatabasePassword());
    if (!result.ok()) return Refuse(file + QStringLiteral("：") + Describe(result));
    data::HistoryChain chain;
    QString error;
    // False here means the history could not be read at all; a history that reads but whose chain
    // does not hold is told apart below by intact().
    if (!(operand.isEmpty() ? data::CheckDatabaseHistory(chain, error)
                            : data::CheckFileHistory(file, chain, error)))
        return Refuse(file + QStringLiteral("：无法读取变更记录：") + error);
    // The records have passed by now, so their counts are still printed before the refusal.
    if (!chain.intact()) {
        std::cout << file.toStdString() << "：记录完整（"
                  << admin::CountsText(result.counts).toStdString()
                  << "），但变更记录在程序之外被改动过：" << chain.entries << " 条变更的记录链从第 "
                  << chain.brokenAt << " 条（" << chain.brokenSince.toStdString()
                  << "）起对不上，共 " << chain.breaks << " 处\n";
        return Refuse(file + QStringLiteral("：变更记录被改动过（从第 %1 条变更，%2 起）")
                                 .arg(chain.brokenAt)
                                 .arg(chain.brokenSince));
    }
    // What the program puts back by itself is told; anything else another hand made.
    const bool foreign = std::any_of(
        result.findings.begin(), result.findings.end(),
        [](const auto& finding) { return finding.kind != data::SchemaFinding::Kind::Missing; });
    // Findings that are all Missing leave this false: the check passes with code 0 and lists them
    // after the counts. A single Foreign, NotATable or Altered one refuses the file, and the whole
    // list is printed, Missing ones included.
    if (foreign) {
        std::cout << file.toStdString() << "：记录完整（"
                  << admin::CountsText(result.counts).toStdString()
                  << "），但数据库的结构不是程序建立的：\n";
        PrintFindings(result.findings, "  ");
        return Refuse(file + QStringLiteral("：有不是程序建立的对象；从它恢复时，程序按自己的"
                                            "结构重建数据库"));
    }
    std::cout << file.toStdString() << "：检查通过（"
              << admin::CountsText(result.counts).toStdString() << "）\n";
    PrintFindings(result.findings, "  ");
    return kDone;
}

// Anything but "y", "Y" or "yes" declines, an empty line too.
bool Confirmed() {
    const QString line = admin::Ask("用这个文件替换数据库吗？[y/N] ");
    return line == QLatin1String("y") || line == QLatin1String("Y") || line == QLatin1String("yes");
}

int Restore(const CommandLine& line) {
    const QString from = line.Value("--from");
    const QString current = data::DatabaseFile();
    // The chosen file is checked once, in the copy that the restore puts in place; the
    // question comes between that check and the replacing.
    bool asked = false;
    // Called back from RestoreDatabase with the result for the chosen file; the answer decides
    // whether the replacing goes ahead.
    const auto ask = [&](const data::BackupResult& chosen) {
        asked = true;
        // Read only to show both sides for comparison. When the current database cannot be
        // counted, the problem is printed in its place and the question is still put, so a damaged
        // database can be replaced.
        const data::BackupResult now = data::CountDatabase();
        std::cout << "文件：  " << Date(chosen.modified).toStdString() << "  "
                  << admin::CountsText(chosen.counts).toStdString() << "\n";
        if (now.ok())
            std::cout << "数据库：" << Date(now.modified).toStdString() << "  "
                      << admin::CountsText(now.counts).toStdString() << "\n";
        else
            std::cout << "数据库：" << Describe(now).toStdString() << "\n";
        // --yes skips the question, not the comparison printed above it.
        return line.Has("--yes") || Confirmed();
    };
    const data::BackupResult result = data::RestoreDatabase(from, ask);
    // Taken before the general failure because Describe has no words for Declined, and the message
    // would end in a bare colon.
    if (result.problem == data::BackupProblem::Declined)
        return Refuse(QStringLiteral("什么也没有更改"));
    // Until the question was reached the fault is laid to the chosen file, so its path leads the
    // message; afterwards the path is left out.
    if (!result.ok())
        return Refuse(QStringLiteral("什么也没有更改：") +
                      (asked ? QString() : from + QStringLiteral("：")) + Describe(result));
    if (!result.findings.isEmpty()) {
        std::cout << "恢复后的数据库里没有这些对象（文件里仍然保留）：\n";
        PrintFindings(result.findings, "  ");
    }
    // An empty name means there is no saved copy of the replaced database to report.
    if (!result.file.isEmpty())
        std::cout << "被替换的数据库已存为 " << result.file.toStdString() << "\n";
    std::cout << "已恢复 " << current.toStdString() << "（"
              << admin::CountsText(result.counts).toStdString() << "）\n";
    return kDone;
}

}  // namespace

// Keep in step with RunBackupCommand, which treats any name other than backup and restore as
// verify.
bool IsBackupCommand(const QString& command) {
    return command == QLatin1String("backup") || command == QLatin1String("restore") ||
           command == QLatin1String("verify");
}

int RunBackupCommand(const CommandLine& line) {
    if (line.command == QLatin1String("backup")) return Backup(line);
    if (line.command == QLatin1String("restore")) return Restore(line);
    return Verify(line);
}
