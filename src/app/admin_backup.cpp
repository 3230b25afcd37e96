#include "admin_backup.h"

#include <QDateTime>
#include <QFileInfo>
#include <algorithm>
#include <iostream>
#include <string>

#include "data/backup.h"
#include "data/connection.h"

const char* const kBackupHelp =
    "  backup [--data-dir DIR] [--to FILE]\n"
    "      Write a checked snapshot of the database to FILE, or by default to\n"
    "      DIR/Data/Backups/Status-YYYYMMDD-HHMMSS.db (the newest 14 there are kept).\n"
    "  restore --from FILE [--data-dir DIR] [--yes]\n"
    "      Replace the database with FILE once it passes the checks of verify. Shows its\n"
    "      date and counts beside the current database's and asks first, unless --yes.\n"
    "      The current database is snapshotted to DIR/Data/Backups before it is replaced.\n"
    "  verify [FILE] [--data-dir DIR]\n"
    "      Check FILE (by default the database): integrity, the eight tables and their\n"
    "      columns, the database password; then print its counts and every object that\n"
    "      is not the program's (refused) or that the program puts back when it opens\n"
    "      the file (told only).\n"
    "  backup, restore and verify exit with 0 when done, 1 when refused (nothing was\n"
    "  changed) and 2 when the command line is wrong.\n";

namespace {

constexpr int kDone = 0;
constexpr int kRefused = 1;
constexpr int kUsage = 2;

struct BackupOptions {
    QString command;
    QString dataDir;
    QString to;
    QString from;
    QString file;
    bool yes = false;
};

int Usage(const QString& message) {
    std::cerr << "quillon-admin: " << message.toStdString() << " (see --help)\n";
    return kUsage;
}

int Refuse(const QString& message) {
    std::cerr << "quillon-admin: " << message.toStdString() << "\n";
    return kRefused;
}

// Which options each command takes; anything else is a usage error.
bool Parse(const QStringList& args, BackupOptions& options, QString& error) {
    options.command = args.first();
    const bool isBackup = options.command == QLatin1String("backup");
    const bool isRestore = options.command == QLatin1String("restore");
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString& arg = args.at(i);
        const bool hasValue = i + 1 < args.size();
        if (arg == QLatin1String("--data-dir") && hasValue) {
            options.dataDir = args.at(++i);
        } else if (isBackup && arg == QLatin1String("--to") && hasValue) {
            options.to = args.at(++i);
        } else if (isRestore && arg == QLatin1String("--from") && hasValue) {
            options.from = args.at(++i);
        } else if (isRestore && arg == QLatin1String("--yes")) {
            options.yes = true;
        } else if (!isBackup && !isRestore && !arg.startsWith(u'-') && options.file.isEmpty()) {
            options.file = arg;
        } else {
            error =
                QStringLiteral("unknown or incomplete option %1 for %2").arg(arg, options.command);
            return false;
        }
    }
    if (isRestore && options.from.isEmpty()) {
        error = QStringLiteral("restore needs --from FILE");
        return false;
    }
    return true;
}

QString Describe(const data::BackupResult& result) {
    using data::BackupProblem;
    QString text;
    switch (result.problem) {
        case BackupProblem::None:
            return {};
        case BackupProblem::Unreadable:
            text = QStringLiteral("the file cannot be read");
            break;
        case BackupProblem::NotADatabase:
            text = QStringLiteral("the file is not a database");
            break;
        case BackupProblem::Damaged:
            text = QStringLiteral("the file is damaged (integrity check)");
            break;
        case BackupProblem::MissingTable:
            text = QStringLiteral("the file has no table %1").arg(result.table);
            break;
        case BackupProblem::ColumnOrder:
            text =
                QStringLiteral("the columns of table %1 are not the program's").arg(result.table);
            break;
        case BackupProblem::WrongPassword:
            text = QStringLiteral("the file does not open with the DatabasePassword setting");
            break;
        case BackupProblem::SameFile:
            text = QStringLiteral("the file is the database itself");
            break;
        case BackupProblem::InUse:
            text = QStringLiteral(
                "the database is open in another copy of the program (on this computer or "
                "another, even one standing at its login dialog); close every other copy and "
                "try again");
            break;
        case BackupProblem::Failed:
            text = QStringLiteral("the work failed");
            break;
        case BackupProblem::OnServer:
            text = QStringLiteral(
                "the records are on the server that DatabaseServer names; back it up with the "
                "server's own tools (pg_dump)");
            break;
    }
    if (!result.detail.isEmpty()) text += QStringLiteral(": ") + result.detail;
    return text;
}

QString Counts(const data::RecordCounts& counts) {
    return QStringLiteral("classes %1, students %2, scores %3, rewards and penalties %4")
        .arg(counts.classes)
        .arg(counts.students)
        .arg(counts.scores)
        .arg(counts.prizes);
}

QString Finding(const data::SchemaFinding& finding) {
    using Kind = data::SchemaFinding::Kind;
    switch (finding.kind) {
        case Kind::Foreign:
            return finding.type == QLatin1String("trigger") ||
                           finding.type == QLatin1String("index")
                       ? QStringLiteral("%1 %2 on %3 is not the program's")
                             .arg(finding.type, finding.name, finding.table)
                       : QStringLiteral("%1 %2 is not the program's")
                             .arg(finding.type, finding.name);
        case Kind::NotATable:
            return QStringLiteral("%1 is a %2, not a table").arg(finding.name, finding.type);
        case Kind::Missing:
            return QStringLiteral(
                       "%1 %2 is missing (the program puts it back when it opens the "
                       "file)")
                .arg(finding.type, finding.name);
        case Kind::Altered:
            return QStringLiteral(
                       "%1 %2 is not as the program makes it (put back when the "
                       "program opens the file)")
                .arg(finding.type, finding.name);
    }
    return {};
}

void PrintFindings(const QList<data::SchemaFinding>& findings, const char* lead) {
    for (const data::SchemaFinding& finding : findings)
        std::cout << lead << Finding(finding).toStdString() << "\n";
}

QString Date(const QDateTime& when) { return when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); }

int Backup(const BackupOptions& options) {
    const data::BackupResult result =
        options.to.isEmpty() ? data::SnapshotIntoBackups()
                             : data::SnapshotDatabase(QFileInfo(options.to).absoluteFilePath());
    if (!result.ok()) return Refuse(QStringLiteral("no backup was made: ") + Describe(result));
    std::cout << "Wrote " << result.file.toStdString() << " ("
              << Counts(result.counts).toStdString() << ")\n";
    return kDone;
}

int Verify(const BackupOptions& options) {
    const QString file = options.file.isEmpty() ? data::DatabaseFile() : options.file;
    const data::BackupResult result = options.file.isEmpty()
                                          ? data::CheckDatabase()
                                          : data::CheckDatabaseFile(file, data::DatabasePassword());
    if (!result.ok()) return Refuse(file + QStringLiteral(": ") + Describe(result));
    // What the program puts back by itself is told; anything else another hand made.
    const bool foreign = std::any_of(
        result.findings.begin(), result.findings.end(),
        [](const auto& finding) { return finding.kind != data::SchemaFinding::Kind::Missing; });
    if (foreign) {
        std::cout << file.toStdString() << ": records whole ("
                  << Counts(result.counts).toStdString() << "), but the schema is not the "
                  << "program's:\n";
        PrintFindings(result.findings, "  ");
        return Refuse(file + QStringLiteral(": holds objects that are not the program's; a "
                                            "restore from it builds the program's own schema"));
    }
    std::cout << file.toStdString() << ": ok (" << Counts(result.counts).toStdString() << ")\n";
    PrintFindings(result.findings, "  ");
    return kDone;
}

bool Confirmed() {
    std::cerr << "Replace the database with this file? [y/N] " << std::flush;
    std::string line;
    if (!std::getline(std::cin, line)) return false;
    return line == "y" || line == "Y" || line == "yes";
}

int Restore(const BackupOptions& options) {
    const data::BackupResult chosen =
        data::CheckDatabaseFile(options.from, data::DatabasePassword());
    if (!chosen.ok())
        return Refuse(QStringLiteral("nothing was changed: ") + options.from +
                      QStringLiteral(": ") + Describe(chosen));
    const QString current = data::DatabaseFile();
    const data::BackupResult now = data::CountDatabase();
    std::cout << "File:     " << Date(chosen.modified).toStdString() << "  "
              << Counts(chosen.counts).toStdString() << "\n";
    if (now.ok())
        std::cout << "Database: " << Date(now.modified).toStdString() << "  "
                  << Counts(now.counts).toStdString() << "\n";
    else
        std::cout << "Database: " << Describe(now).toStdString() << "\n";
    if (!options.yes && !Confirmed()) return Refuse(QStringLiteral("nothing was changed"));
    const data::BackupResult result = data::RestoreDatabase(options.from);
    if (!result.ok()) return Refuse(QStringLiteral("nothing was changed: ") + Describe(result));
    if (!result.findings.isEmpty()) {
        std::cout << "Left out of the restored database (the file keeps them):\n";
        PrintFindings(result.findings, "  ");
    }
    if (!result.file.isEmpty())
        std::cout << "The replaced database was saved as " << result.file.toStdString() << "\n";
    std::cout << "Restored " << current.toStdString() << " (" << Counts(result.counts).toStdString()
              << ")\n";
    return kDone;
}

}  // namespace

bool IsBackupCommand(const QString& command) {
    return command == QLatin1String("backup") || command == QLatin1String("restore") ||
           command == QLatin1String("verify");
}

int RunBackupCommand(const QStringList& args) {
    BackupOptions options;
    QString error;
    if (!Parse(args, options, error)) return Usage(error);
    if (!options.dataDir.isEmpty()) data::SetDataFolder(options.dataDir);
    if (options.command == QLatin1String("backup")) return Backup(options);
    if (options.command == QLatin1String("restore")) return Restore(options);
    return Verify(options);
}
