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

// Who holds what on the server. `owner` owns every object made (when empty, the role the
// tool signs in as; otherwise one that role is or may become). `desks`, when given, is the role
// the desks sign in as: it gets only what the program needs (reading and writing the eight
// tables, the find's keys and the tally, reading the history) and owns nothing, so that it can
// neither alter the tables nor write, change or remove the history; the history's triggers write it
// with the owner's rights. The desks' role may not be the owner, nor able to become it.
struct ServerRoles {
    QString owner;
    QString desks;
};

// Makes the schema and a first operator account (user_PWD is `passwordHash`) in one
// transaction, with the roles given. Refuses a database that already holds the tables.
bool CreateServerDatabase(const QString& server, const ServerRoles& roles, const QString& userId,
                          const QString& passwordHash, QString& error);

// Every row of the eight tables of the database file into the server database, in one
// transaction, the schema made first when it is missing, with the roles given. The server's
// tables must be empty, or hold no more than CreateServerDatabase made (its first account,
// which the file's accounts then replace). The contents of both sides are compared before the
// commit. `counts` tells what was moved.
bool CopyFileToServer(const QString& file, const QString& server, const ServerRoles& roles,
                      QString& counts, QString& error);

// The other way: a new database file at `file` (never over an existing one) with every row of
// the server's eight tables, read in one snapshot.
bool CopyServerToFile(const QString& server, const QString& file, QString& counts, QString& error);

}  // namespace data
