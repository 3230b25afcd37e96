#pragma once

#include <QDateTime>

#include "core/screenlist.h"

namespace core {

// The program's start: the first-run dialog when there is no database yet, then the login
// dialog; only a successful sign-in creates the main window. A command that signs the
// operator out brings the login dialog back. Returns the exit code.
// The snapshot of the day's first sign-in (data::TakeDailySnapshot) at `now`; a failure is
// told in one warning and the sign-in goes on.
void TakeDailyBackup(const QDateTime& now = QDateTime::currentDateTime());

// Says at the start, in one warning, that the database can be read but not written.
void TellReadOnlyDatabase();

int RunApplication(const ScreenList& screens, const CommandList& commands = {});

}  // namespace core
