#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <vector>

namespace data {

// The rows of one table under many keys at once: what a bulk change (an import) asks of the
// table for every row of a file. On a server one statement answers every key, where a
// statement per key would cost a round trip per row; on the database file each key is one run
// of a statement prepared once.
//
// `table` and `keyColumns` are names of the schema, never input. Each key holds one value per
// key column; a row is under it when each of its key columns equals the value as a statement's
// "=" compares them (texts ignoring the case of A to Z alone). `rows[k]` receives every column
// of each row under keys[k], in the engine's order, null as the empty text. Run it while a
// Transaction lives to read what that transaction sees. False on failure, with the failure
// status ("查询错误: ...") in `status`; a failure makes the running transaction roll back as a
// failed RunQuery does.
//
// On the current database (the façade, database.cpp); the data module's own parts name the
// database they read.
bool ReadUnderKeys(const QString& table, const QStringList& keyColumns,
                   const QList<QStringList>& keys, std::vector<std::vector<QStringList>>& rows,
                   QString& status);
struct StatementTarget;
bool ReadUnderKeys(const StatementTarget& target, const QString& table,
                   const QStringList& keyColumns, const QList<QStringList>& keys,
                   std::vector<std::vector<QStringList>>& rows, QString& status);

}  // namespace data
