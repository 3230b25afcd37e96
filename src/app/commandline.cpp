/*
 * Turns the desktop program's arguments into a CommandLine and supplies the --help and --version
 * texts. main parses twice: first the raw arguments, acting only on Help and Version, then what Qt
 * has left of them, where Fail ends the program with exit code 2. Nothing is kept between the two
 * calls.
 */
#include "commandline.h"

namespace app {
namespace {

constexpr auto kHelp =
    "Usage: quillon [--data-dir DIR]\n"
    "\n"
    "Starts Quillon, the school's student records. It needs a graphical display.\n"
    "\n"
    "Options:\n"
    "  --data-dir DIR  Use the database DIR/Data/Status.db (for example a school made by\n"
    "                  quillon-admin generate --data-dir DIR). Without it the database is\n"
    "                  Data/Status.db beside the program when a writable Data folder stands\n"
    "                  there, otherwise ~/.local/share/Quillon/Quillon/Data/Status.db.\n"
    "                  When the file does not exist, the first start makes it there.\n"
    "  --version       Show the version.\n"
    "  --help          Show this text.\n";

CommandLine Failure(const QString& error) {
    CommandLine line;
    line.action = CommandLine::Action::Fail;
    line.error = error;
    return line;
}

}  // namespace

CommandLine ParseCommandLine(const QStringList& args) {
    CommandLine line;
    // Asking for help or the version wins over anything else on the line.
    for (const QString& arg : args) {
        // Values are scanned too, so "--data-dir --help" shows the help and does not name a
        // folder.
        if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            line.action = CommandLine::Action::Help;
            return line;
        }
        if (arg == QLatin1String("--version")) {
            line.action = CommandLine::Action::Version;
            return line;
        }
    }
    const QString dataDirOption = QStringLiteral("--data-dir");
    for (int i = 0; i < args.size(); ++i) {
        const QString& arg = args.at(i);
        if (arg == dataDirOption || arg.startsWith(dataDirOption + u'=')) {
            const bool joined = arg != dataDirOption;
            if (!joined && i + 1 >= args.size())
                return Failure(QStringLiteral("--data-dir needs a folder (see --help)"));
            // "--data-dir=/srv/a" is cut after 10 + 1 characters, leaving "/srv/a"; the separate
            // form steps i past the folder so that it is not read as an option. If repeated, the
            // last folder wins.
            line.dataDir = joined ? arg.mid(dataDirOption.size() + 1) : args.at(++i);
            // main takes an empty dataDir as the usual folder, so an empty value must fail here.
            if (line.dataDir.isEmpty())
                return Failure(QStringLiteral("--data-dir needs a folder (see --help)"));
            continue;
        }
        return Failure(QStringLiteral("unknown option %1 (see --help)").arg(arg));
    }
    return line;
}

QString HelpText() { return QString::fromUtf8(kHelp); }

QString VersionText() { return QStringLiteral("quillon %1\n").arg(QLatin1String(QUILLON_VERSION)); }

}  // namespace app
