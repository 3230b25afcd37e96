#pragma once

#include "adminoptions.h"

// The admin tool's import command: the import window's checks and transaction, from a
// terminal or a script.

// Runs the import of `line`. Returns 0 when every row was accepted, 1 when a row was refused
// or the import failed (nothing written unless --skip-refused).
int RunImportCommand(const admin::CommandLine& line);
