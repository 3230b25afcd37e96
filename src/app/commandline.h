// The options of the desktop program, read before the application object exists, so that
// --help and --version answer without a display.
#pragma once

#include <QString>
#include <QStringList>

namespace app {

struct CommandLine {
    enum class Action { Run, Help, Version, Fail };
    Action action = Action::Run;
    QString dataDir;  // empty: the usual data folder
    QString error;    // for Fail
};

// `args` without the program's own name.
CommandLine ParseCommandLine(const QStringList& args);

// The texts of --help and --version.
QString HelpText();
QString VersionText();

}  // namespace app
