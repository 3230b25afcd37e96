// quillon-admin report --period P [--class C] [--data-dir DIR] --to FILE.xlsx|FILE.csv|FILE.pdf
#pragma once

#include <QCoreApplication>
#include <memory>

#include "adminoptions.h"

// The application object of a command line: a report to a PDF file lays its pages out in the
// Song face, which takes Qt's GUI part (on the offscreen platform unless one is set: it shows
// nothing); every other command runs on the core alone.
std::unique_ptr<QCoreApplication> MakeAdminApplication(int& argc, char** argv);

// Runs the report command of `line`: the statistics of the period (of one class with --class)
// and, with --class, its score sheet, computed as the windows compute them. Returns the exit
// status.
int RunReportCommand(const admin::CommandLine& line);
