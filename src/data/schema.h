#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <vector>

namespace data {

// Where triggers keep the row count of each of the eight tables.
inline constexpr auto kTallyTable = "tally_Form";

// What a column holds; each engine declares it with a type of its own (the file's texts
// ignore letter case as NOCASE, the server's through its own collation).
enum class ColumnKind {
    Text,
    Date,
    DateTime,
    Key,    // a text compared byte by byte (the find's keys, looked up by their beginning)
    Count,  // a whole number
};

// The eight tables, each with its columns in their binding order and the kind of each.
struct TableShape {
    const char* name;
    QStringList columns;
    QList<ColumnKind> kinds;
};
const QList<TableShape>& Tables();

// The operators' roles: one row per account given a role other than the administrator's
// (role_User the account, role_Name the role, role_Classes a teacher's class numbers, comma
// separated).
inline constexpr auto kRolesTable = "role_Form";

// The program's own tables made from the same list, beside the eight (the tally, the gate and
// the history have statements of their own): the find's keys, the operators' roles.
const QList<TableShape>& OwnTables();
// The operators' roles' table among them.
const TableShape& RolesShape();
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
                    const QString& databasePassword, QString& error);

// Makes a new database file at `target` from the program's own schema and copies into it the
// rows of `source` (a file already checked as a database of the program): the eight tables in
// their order, the password verifier and the history; the counts of tally_Form are the real
// ones. Nothing of `source`'s own schema comes along: no trigger, view, index or table of its
// own. `target` is made owner-only, in WAL mode, and left whole on its own (no log beside
// it); on failure nothing is left at `target`.
// The restore is written into its history as one entry: `restoredFrom` and `note`.
bool BuildFromFile(const QString& source, const QString& target, const QString& restoredFrom,
                   const QJsonObject& note, QString& error);

// Replaces the file's password verifier after checking the old password against it.
bool ChangeDatabasePassword(const QString& file, const QString& oldPassword,
                            const QString& newPassword, QString& error);

}  // namespace data
