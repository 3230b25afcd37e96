#pragma once

#include "adminoptions.h"

// quillon-admin print: a class's report cards or register cards (or one student's) to a PDF
// file, the pages the print windows make.
int RunPrintCommand(const admin::CommandLine& line);
