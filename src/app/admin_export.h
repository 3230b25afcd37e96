// quillon-admin export --table T --format csv|xlsx --to FILE [--data-dir DIR]
#pragma once

#include <QStringList>

// Runs the export command; `args` starts with the word "export". Returns the exit status.
int RunExportCommand(const QStringList& args);
