// What a database file must be after any fault: whole to the engine's own check, and with
// the row counts of tally_Form equal to the real ones.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace proof {

// Plain SQL on any file, past the program's data layer.
QList<QStringList> RowsOf(const QString& file, const QString& sql, const QStringList& values = {});

// Empty when the file is sound: PRAGMA integrity_check says "ok" and every count of
// tally_Form is the real count of its table. Otherwise what is wrong.
QString Unsoundness(const QString& file);

// Runs statements separated by semicolons; false when one fails.
bool ExecAll(const QString& file, const QString& sql);

// Every row of every table in one text, in a fixed order. A password hash, salted anew on
// every write, stands as the known password it verifies (see KnownPasswords); an account's
// date stands as whether it is there.
QString Snapshot(const QString& file);

// The passwords a snapshot names a hash by; any other shows as "<another password>".
QStringList& KnownPasswords();
// The known password that `stored` verifies.
QString PasswordOf(const QString& stored);

}  // namespace proof
