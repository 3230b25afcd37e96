#pragma once

#include <QStringList>

// quillon-admin's commands for a PostgreSQL server: `init --server CONN` and the two `copy`
// commands. `args` starts with the command; returns the exit code.
int RunServerCommand(const QStringList& args);

// Whether `args` (starting with the command) is one of them.
bool IsServerCommand(const QStringList& args);
