#include <QApplication>
#include <cstdio>

#include "commandline.h"
#include "core/startup.h"
#include "data/connection.h"
#include "data/database.h"
#include "menu/commands.h"
#include "menu/screens.h"

namespace {

QStringList RawArguments(int argc, char* argv[]) {
    QStringList args;
    for (int i = 1; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
    return args;
}

int Print(std::FILE* stream, const QString& text, int code) {
    std::fputs(text.toLocal8Bit().constData(), stream);
    return code;
}

}  // namespace

int main(int argc, char* argv[]) {
    // --help and --version answer before Qt looks for a display.
    const app::CommandLine asked = app::ParseCommandLine(RawArguments(argc, argv));
    if (asked.action == app::CommandLine::Action::Help) return Print(stdout, app::HelpText(), 0);
    if (asked.action == app::CommandLine::Action::Version)
        return Print(stdout, app::VersionText(), 0);

    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Quillon"));
    QApplication::setApplicationName(QStringLiteral("Quillon"));
    // The desktop matches the windows to the installed menu entry by this id.
    QGuiApplication::setDesktopFileName(QStringLiteral(QUILLON_APP_ID));
    // Qt has taken its own options (-platform and the like) off the line by now.
    const app::CommandLine line = app::ParseCommandLine(QApplication::arguments().mid(1));
    if (line.action == app::CommandLine::Action::Fail)
        return Print(stderr, QStringLiteral("quillon: %1\n").arg(line.error), 2);
    if (!line.dataDir.isEmpty()) data::SetDataFolder(line.dataDir);
    return core::RunApplication(data::ConfiguredDatabase(), menu::Screens(), menu::DataCommands(),
                                menu::TeachCommands());
}
