#pragma once

#include <QString>

#include "adminoptions.h"

// The admin tool's backup, restore and verify commands. They share the desktop program's own
// snapshot, check and restore, so a file refused by one is refused by the other.

// Whether `command` is one of them.
bool IsBackupCommand(const QString& command);

// Runs the command of `line`. Returns 0 when done, 1 when refused (nothing changed).
int RunBackupCommand(const admin::CommandLine& line);
