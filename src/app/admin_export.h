// quillon-admin export --table T --format csv|xlsx --to FILE [--data-dir DIR]
#pragma once

#include "adminoptions.h"

// Runs the export command of `line`. Returns the exit status.
int RunExportCommand(const admin::CommandLine& line);
