// quillon-admin: makes a new database and changes the database password, from a terminal or a
// script. It never overwrites an existing database file.

#include <QCoreApplication>
#include <QFileInfo>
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
#include "data/connection.h"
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

constexpr auto kHelp =
    "Usage: quillon-admin <command> [options]\n"
    "\n"
    "Commands:\n"
    "  init [--data-dir DIR] [--user NAME] [--password-stdin]\n"
    "      Create DIR/Data/Status.db (by default in the program's data folder) with the\n"
    "      tables, the database password's verifier and a first operator account.\n"
    "      Asks for the user name and the password (twice, without echo); --user gives the\n"
    "      name and --password-stdin reads the password from one line of standard input.\n"
    "  set-database-password [--data-dir DIR] [--password-stdin]\n"
    "      Change the DatabasePassword setting and the database file's verifier together.\n"
    "      Asks for the old and the new password; --password-stdin reads the old and the\n"
    "      new password from two lines of standard input.\n"
    "  generate --students N [--seed S] [--data-dir DIR] [--user NAME] [--password-stdin]\n"
    "      Create a new database as init does and fill it with a generated school of N\n"
    "      students (one class per 250, 20 scores and about 4 rewards or penalties each).\n"
    "      The same seed gives the same school.\n"
    "  export --table TABLE --format csv|xlsx --to FILE [--data-dir DIR]\n"
    "      Write one of the eight tables to a CSV file (UTF-8, CRLF) or an Excel file, every\n"
    "      cell as text. The file appears only when complete.\n"
    "  import --kind students|scores|classes|courses --from FILE [--encoding E] [--dry-run]\n"
    "         [--update] [--skip-refused] [--data-dir DIR]\n"
    "      Check every row of a CSV, text or .xlsx file as the screens check an add, and\n"
    "      write them in one transaction after a snapshot. A row whose key exists is skipped\n"
    "      (--update: updated). The report goes to standard output; the exit code is 1 when a\n"
    "      row was refused, and then nothing is written unless --skip-refused.\n"
    "  history --prune-before YYYY-MM-DD [--data-dir DIR]\n"
    "      Remove the changes made before that day from the change history, after a\n"
    "      snapshot of the whole database beside it; says how many were removed.\n"
    "  init --server CONN [--owner ROLE] [--user NAME] [--password-stdin]\n"
    "      Create the tables and a first operator account on an empty PostgreSQL database.\n"
    "      CONN is a libpq connection string or service (\"host=... dbname=... user=...\",\n"
    "      \"service=quillon\"); give no password in it: ~/.pgpass or the DatabasePassword\n"
    "      setting gives it. --owner makes ROLE the owner of the tables.\n"
    "  copy --from-file DIR --to-server CONN\n"
    "      Move DIR/Data/Status.db into an empty server database in one transaction and\n"
    "      compare the row counts of every table before it is committed.\n"
    "  copy --from-server CONN --to-file DIR\n"
    "      The other way: a new DIR/Data/Status.db with every row of the server's tables.\n"
    "  --help\n"
    "      Show this text.\n"
    "  --version\n"
    "      Show the version.\n";

constexpr int kMostStudents = 10'000'000;

struct Options {
    QString command;
    QString dataDir;
    QString user;
    bool userGiven = false;
    bool passwordStdin = false;
    int students = 0;
    quint64 seed = 1;
};

// Scripts tell a refusal (1) from a command line that is wrong (2).
constexpr int kUsageError = 2;

bool ParseOptions(const QStringList& args, Options& options, QString& error) {
    if (args.isEmpty()) {
        error = QStringLiteral("no command given (see --help)");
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
        } else {
            error = QStringLiteral("unknown or incomplete option %1 (see --help)").arg(arg);
            return false;
        }
    }
    return true;
}

QString DescribeProblem(shared::AccountProblem problem) {
    switch (problem) {
        case shared::AccountProblem::EmptyName:
            return QStringLiteral("the user name is empty");
        case shared::AccountProblem::NameTooLong:
            return QStringLiteral("the user name has more than %1 characters")
                .arg(shared::kUserNameWidth);
        case shared::AccountProblem::EmptyPassword:
            return QStringLiteral("the password is empty");
        case shared::AccountProblem::PasswordsDiffer:
            return QStringLiteral("the two passwords differ");
        case shared::AccountProblem::None:
            break;
    }
    return {};
}

// Makes a new database file with its first account, asking for what the options leave out.
int CreateWithAccount(const Options& options, const QString& file) {
    if (QFileInfo::exists(file))
        return Fail(QStringLiteral("%1 already exists; it is left as it is").arg(file));
    const QString name = options.userGiven ? options.user : Ask("User name: ");
    // A name that looks like another (a mark that turns it round, an unseen space) or that other
    // tools cut short (a NUL) is never an account; the program's own boxes refuse them too.
    if (!base::HoldsNoHiddenCharacter(name))
        return Fail(QStringLiteral("the user name holds a control or hidden character"));
    QString password;
    QString confirmation;
    if (options.passwordStdin) {
        password = confirmation = ReadLine();
    } else {
        password = AskSecret("Password: ");
        confirmation = AskSecret("Password again: ");
    }
    const auto problem = shared::CheckFirstAccount(name, password, confirmation);
    if (problem != shared::AccountProblem::None) return Fail(DescribeProblem(problem));
    QString error;
    if (!shared::CreateNewDatabase(file, name, password, error)) return Fail(error);
    return 0;
}

int Init(const Options& options) {
    const QString file = data::DatabaseFile();
    if (const int rc = CreateWithAccount(options, file)) return rc;
    std::cout << "Created " << file.toStdString() << "\n";
    return 0;
}

int Generate(const Options& options) {
    // Beyond ten million the school's numbers and the file's size stop making sense.
    if (options.students <= 0 || options.students > kMostStudents)
        return Fail(QStringLiteral("--students takes a number from 1 to %1").arg(kMostStudents));
    const QString file = data::DatabaseFile();
    if (const int rc = CreateWithAccount(options, file)) return rc;
    QString error;
    const auto progress = [](const QString& line) { std::cerr << line.toStdString() << "\n"; };
    if (!generator::GenerateSchool(file, {options.students, options.seed}, progress, error))
        return Fail(error);
    std::cout << "Generated " << file.toStdString() << "\n";
    return 0;
}

int SetDatabasePassword(const Options& options) {
    const QString file = data::DatabaseFile();
    QString oldPassword;
    QString newPassword;
    QString confirmation;
    if (options.passwordStdin) {
        oldPassword = ReadLine();
        newPassword = confirmation = ReadLine();
    } else {
        oldPassword = AskSecret("Old database password: ");
        newPassword = AskSecret("New database password: ");
        confirmation = AskSecret("New database password again: ");
    }
    if (newPassword.isEmpty()) return Fail(QStringLiteral("the new password is empty"));
    if (newPassword != confirmation) return Fail(QStringLiteral("the two passwords differ"));
    if (oldPassword != data::DatabasePassword())
        return Fail(QStringLiteral("the old password is not the DatabasePassword setting"));
    QString error;
    if (!data::ChangeDatabasePassword(file, oldPassword, newPassword, error)) return Fail(error);
    if (!data::SetDatabasePassword(newPassword)) {
        // Keep file and setting in step: put the old verifier back.
        data::ChangeDatabasePassword(file, newPassword, oldPassword, error);
        return Fail(QStringLiteral("cannot write the settings file; nothing was changed"));
    }
    std::cout << "The database password was changed.\n";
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
        std::cout << kHelp << kBackupHelp;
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
    return Fail(QStringLiteral("unknown command %1 (see --help)").arg(options.command),
                kUsageError);
}
