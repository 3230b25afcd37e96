#pragma once

#include "adminoptions.h"

// quillon-admin's commands for a PostgreSQL server: `init --server CONN` and the two `copy`
// commands. Returns the exit code.
int RunServerCommand(const admin::CommandLine& line);

// Whether `line` is one of them.
bool IsServerCommand(const admin::CommandLine& line);
