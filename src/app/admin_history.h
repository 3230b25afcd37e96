#pragma once

#include <QStringList>

// quillon-admin history --prune-before YYYY-MM-DD [--data-dir DIR]; `args` follows the
// command's name.
int RunHistoryCommand(const QStringList& args);
