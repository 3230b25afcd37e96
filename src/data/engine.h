#pragma once

// The two engines behind the data layer: the embedded file (the default) and a PostgreSQL
// server shared by several desktops. Which one runs is a setting, read once into the
// data::Database the program works on (database.h); every statement, row set and
// transaction behaves alike on both, so nothing above the data layer asks.

#include <QString>

namespace data {

// The engine named in the connection text when a server is set.
inline constexpr auto kServerEngineName = "PostgreSQL";

// The DatabaseServer setting: a libpq connection string ("host=... dbname=... user=...") or
// a service name ("service=quillon"). Empty, as by default, means the database file.
QString DatabaseServer();
bool SetDatabaseServer(const QString& server);

// Whether the server that DatabaseServer names lets this desk in with `password` as its
// DatabasePassword (through a connection of its own, not the pool); the server's words in
// `error` when it does not. A connection string or ~/.pgpass that gives a password wins, as
// for every connection.
bool ServerAcceptsPassword(const QString& password, QString& error);

// Where the records of the current database are, to show the operator (Database::ShownName).
QString DatabaseShownName();

// The settings file's path when it holds a password (DatabasePassword, or one written into
// DatabaseServer) and users other than its owner may read it (a file written by hand, mode
// 0644); empty otherwise. The program and the admin tool say so when the password is the
// server's: whoever reads it signs in to the school's records.
QString SettingsFileExposingPassword();

// Lets every kept server connection go (the pool is per process).
void CloseServerConnections();

}  // namespace data
