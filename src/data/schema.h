#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <vector>

#include "data/failure.h"
#include "data/tables.h"

namespace data {

// The statement that makes the table `name` (one of the eight or of the program's own) in a
// file.
QString TableStatement(const QString& name);

// The indexes of the eight tables: each on one column, not unique, named <table>_<column>;
// `rowsPerKey` is the planner's figure of a large school ("<rows> <rows per key>").
struct IndexShape {
    const char* table;
    const char* column;
    const char* rowsPerKey;
    QString Name() const;
};
const std::vector<IndexShape>& Indexes();

// The index of the operators' roles by account, which the access check looks an account's
// role up by before every write, and by which an account's rows are removed; the same on
// both engines.
QStringList RolesIndexStatements();

// The statements that make an empty database: the tables, the gate table and the indexes.
QStringList SchemaStatements();

// The tables whose rows tally_Form counts, and the statements that set every count to the
// table's real one (adding a missing count's row first).
QStringList TalliedTables();
QStringList RecountStatements();

// Makes a new database file at `file` with the schema, the verifier of `databasePassword` and
// a first operator account whose user_PWD is `passwordHash` (the caller hashes it). The
// folder and the file are made readable by their owner only. An existing file is never
// touched. On failure returns false with a message for the operator in `error`, and leaves no
// file behind.
bool CreateDatabase(const QString& file, const QString& userId, const QString& passwordHash,
                    const QString& databasePassword, FailureSink error);

// Makes a new database file at `target` from the program's own schema and copies into it the
// rows of `source` (a file already checked as a database of the program): the eight tables in
// their order, the password verifier and the history; the counts of tally_Form are the real
// ones. Nothing of `source`'s own schema comes along: no trigger, view, index or table of its
// own. `target` is made owner-only, in WAL mode, and left whole on its own (no log beside
// it); on failure nothing is left at `target`.
// The restore is written into its history as one entry: `restoredFrom` and `note`.
bool BuildFromFile(const QString& source, const QString& target, const QString& restoredFrom,
                   const QJsonObject& note, FailureSink error);

// Makes `file`, a copy of a file checked as a database of the program that holds the program's
// schema alone (HoldsTheProgramsSchemaAlone), the database BuildFromFile would make of it,
// in place: the same rows, its tally's counts, the planner's figures (`figures`, those of a new
// file: ProgramsFigures, schemacheck.h, which reads the schema made here) and the find's keys
// worked out again, the restore written into its history as one entry, in WAL mode and whole
// on its own. On failure nothing is left at `file`.
bool AdoptFile(const QString& file, const QString& restoredFrom, const QJsonObject& note,
               const QStringList& figures, QString& error);

// Replaces the file's password verifier after checking the old password against it.
bool ChangeDatabasePassword(const QString& file, const QString& oldPassword,
                            const QString& newPassword, FailureSink error);

}  // namespace data
