#pragma once

#include "adminoptions.h"

// quillon-admin history --prune-before YYYY-MM-DD [--data-dir DIR].
int RunHistoryCommand(const admin::CommandLine& line);
