#pragma once

#include <QStringList>

// The admin tool's import command: the import window's checks and transaction, from a
// terminal or a script.

// Runs "import" (args.first()) with the options after it. Returns 0 when every row was
// accepted, 1 when a row was refused or the import failed (nothing written unless
// --skip-refused), 2 for a command line it does not understand.
int RunImportCommand(const QStringList& args);
