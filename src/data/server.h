#pragma once

// A school's database on a PostgreSQL server: making it, and moving a school between a
// database file and a server. `server` is a libpq connection string or service, as the
// DatabaseServer setting holds; DatabasePassword is given only when the server asks for a
// password that neither the string nor ~/.pgpass gives.

#include <QString>
#include <QStringList>

namespace data {

// The statements that make the schema on an empty server database: the eight tables with
// their text columns ignoring letter case (an ICU collation that is not deterministic),
// dates as date, the indexes and the tally with its triggers.
QStringList ServerSchemaStatements();

// Makes the schema and a first operator account (user_PWD is `passwordHash`) in one
// transaction, owned by the role `owner` when one is given. Refuses a database that already
// holds the tables.
bool CreateServerDatabase(const QString& server, const QString& owner, const QString& userId,
                          const QString& passwordHash, QString& error);

// Every row of the eight tables of the database file into the server database, in one
// transaction, the schema made first when it is missing; the server's tables must be empty.
// The counts of both sides are compared before the commit. `counts` tells what was moved.
bool CopyFileToServer(const QString& file, const QString& server, QString& counts, QString& error);

// The other way: a new database file at `file` (never over an existing one) with every row of
// the server's eight tables, read in one snapshot.
bool CopyServerToFile(const QString& server, const QString& file, QString& counts, QString& error);

}  // namespace data
