#pragma once

#include <QStringList>

// The admin tool's backup, restore and verify commands. They share the desktop program's own
// snapshot, check and restore, so a file refused by one is refused by the other.

// Whether `command` is one of them.
bool IsBackupCommand(const QString& command);

// Runs the command in args.first() with the options after it. Returns 0 when done, 1 when
// refused (nothing changed), 2 for a command line it does not understand.
int RunBackupCommand(const QStringList& args);
