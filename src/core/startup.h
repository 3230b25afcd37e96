#pragma once

#include <QDateTime>
#include <memory>

#include "core/screenlist.h"

namespace data {
class Database;
}

namespace core {

// The program's start: the first-run dialog when there is no database yet, then the login
// dialog; only a successful sign-in creates the main window. A command that signs the
// operator out brings the login dialog back. Returns the exit code.
// The snapshot of the day's first sign-in (data::TakeDailySnapshot) at `now`; a failure is
// told in one warning and the sign-in goes on.
void TakeDailyBackup(const QDateTime& now = QDateTime::currentDateTime());

// Says at the start, in one warning, that the settings file holding the server's password may
// be read by other users of the computer, and how to mend it.
void TellExposedSettings();

// Says at the start, in one warning, that the database can be read but not written.
void TellReadOnlyDatabase();

// Says at the start, in one warning, what the database holds that is not the program's (a
// trigger of someone else's may change or remove records as they are saved) and what it lacks
// that the program cannot put back; opening it has put back the rest.
void TellForeignSchema();

// `database` is made by the caller from the settings; every statement of the program runs on
// it from here on.
int RunApplication(std::shared_ptr<data::Database> database, const ScreenList& screens,
                   const CommandList& commands = {}, const CommandList& teaching = {});

}  // namespace core
