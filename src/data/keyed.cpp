/*
 * Fetches the rows of one table under a list of keys and sorts them into one bucket per key, on
 * either engine. ReadUnderKeys sizes the buckets, picks the engine from the target and, on
 * failure, empties them again and turns the error into a status. The file's reader runs one
 * prepared statement anew for each key, so a row's bucket is known from the start. The server's
 * reader sends the whole list as one array per key column and must work out afterwards, by folded
 * key, which buckets a row goes to.
 */
#include "data/keyed.h"

#include <libpq-fe.h>
#include <sqlite3.h>

#include <QHash>

#include "data/connection.h"
#include "data/detail.h"
#include "data/failure.h"
#include "data/pgconnection.h"
#include "data/runquery.h"

namespace data {

namespace {

// The file's NOCASE: the ASCII letters folded, nothing else.
QString Folded(const QString& text) {
    QString folded = text;
    // Each of A to Z moves up by 32, so "aB1É" becomes "ab1É". A full lower-casing would fold É
    // too and join keys that the file holds apart.
    for (QChar& c : folded)
        if (c >= u'A' && c <= u'Z') c = QChar(c.unicode() + (u'a' - u'A'));
    return folded;
}

// The separator closes each value, so ("ab", "c") and ("a", "bc") give different texts; without it
// both would be "abc".
QString FoldedKey(const QStringList& values) {
    QString joined;
    for (const QString& value : values) {
        joined += Folded(value);
        joined += QChar(0x1F);
    }
    return joined;
}

// For key columns a and b the file gets "a=? and b=?", the server "a = any($1::text[]) and b =
// any($2::text[])". The names go in as they stand, while the values are bound.
QByteArray SelectUnder(const QString& table, const QStringList& keyColumns, bool onServer) {
    QStringList conditions;
    for (qsizetype c = 0; c < keyColumns.size(); ++c)
        conditions << (onServer
                           ? QStringLiteral("%1 = any($%2::text[])").arg(keyColumns[c]).arg(c + 1)
                           : keyColumns[c] + QStringLiteral("=?"));
    return QStringLiteral("select * from %1 where %2")
        .arg(table, conditions.join(QStringLiteral(" and ")))
        .toUtf8();
}

bool ReadOnFile(const QString& connectionText, const QString& table, const QStringList& keyColumns,
                const QList<QStringList>& keys, std::vector<std::vector<QStringList>>& rows,
                FailureSink error) {
    std::shared_ptr<Connection> connection =
        ConnectionForStatement(connectionText, error, StatementUse::Reading);
    if (!connection) return false;
    // Declared after the connection, so that it is destroyed before it.
    PreparedStatement stmt;
    if (!stmt.Prepare(*connection, SelectUnder(table, keyColumns, false), error)) {
        NoteFailure(connection.get());
        return false;
    }
    sqlite3_stmt* s = stmt.get();
    const int columns = sqlite3_column_count(s);
    for (qsizetype k = 0; k < keys.size(); ++k) {
        // SQLite refuses to bind to a statement that has been stepped and not reset, so each key
        // starts with a reset; on the first key it changes nothing.
        sqlite3_reset(s);
        if (!stmt.BindTexts(keys[k], error)) {
            NoteFailure(connection.get());
            return false;
        }
        int rc;
        while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
            QStringList row;
            // A null column comes as a null pointer of length 0 and so becomes the empty text.
            for (int c = 0; c < columns; ++c)
                row << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, c)),
                                         sqlite3_column_bytes(s, c));
            rows[static_cast<size_t>(k)].push_back(row);
        }
        if (rc != SQLITE_DONE) {
            error = FileFailed(connection->handle());
            sqlite3_reset(s);
            NoteFailure(connection.get());
            return false;
        }
    }
    // Reset at once, so that no read stays open when the transaction commits.
    sqlite3_reset(s);
    return true;
}

// A text array in the server's literal form, bound as one value.
QByteArray ArrayOf(const QList<QStringList>& keys, qsizetype column) {
    // The values a"b and c give {"a\"b","c"}. With every element quoted, a comma, a brace, an
    // empty text or the word NULL stays a plain value. Going byte by byte is right for UTF-8, as
    // no byte of a longer character equals a quote or a backslash.
    QByteArray literal = "{";
    for (qsizetype k = 0; k < keys.size(); ++k) {
        if (k > 0) literal += ',';
        literal += '"';
        for (const char c : keys[k][column].toUtf8()) {
            if (c == '"' || c == '\\') literal += '\\';
            literal += c;
        }
        literal += '"';
    }
    return literal + '}';
}

// Each key column against every value given: the server's collation finds the rows through
// the columns' indexes, and what it takes as equal besides the file's NOCASE (other forms of a
// letter, and the pairs of one key's value in one column and another key's in the next) is
// left out here, each row going to the keys it is under by the file's rule.
bool ReadOnServer(const QString& connectionText, const QString& table,
                  const QStringList& keyColumns, const QList<QStringList>& keys,
                  std::vector<std::vector<QStringList>>& rows, FailureSink error) {
    std::shared_ptr<ServerConnection> server = ServerForStatement(connectionText, error);
    if (!server) return false;
    // One array per key column, in the order SelectUnder numbered its parameters.
    ServerValues arrays;
    for (qsizetype c = 0; c < keyColumns.size(); ++c) arrays.emplace_back(ArrayOf(keys, c));
    ServerResult result = server->Exec(SelectUnder(table, keyColumns, true), arrays, error);
    if (!result) {
        NoteFailure(server.get());
        return false;
    }
    // A key maps to a list of places, since the same key, or two that differ only in case, may be
    // asked for more than once; each place receives the row.
    QHash<QString, std::vector<size_t>> asked;
    for (qsizetype k = 0; k < keys.size(); ++k)
        asked[FoldedKey(keys[k])].push_back(static_cast<size_t>(k));
    const PGresult* r = result.get();
    const int columns = PQnfields(r);
    std::vector<int> keyAt;
    for (const QString& name : keyColumns) keyAt.push_back(PQfnumber(r, name.toUtf8().constData()));
    for (int row = 0; row < PQntuples(r); ++row) {
        QStringList texts;
        for (int c = 0; c < columns; ++c)
            texts << QString::fromUtf8(PQgetvalue(r, row, c), PQgetlength(r, row, c));
        QStringList key;
        for (const int at : keyAt) key << texts.value(at);
        const auto under = asked.constFind(FoldedKey(key));
        // With the keys (1, x) and (2, y) the statement also finds (1, y), which nobody asked for
        // and which is dropped here.
        if (under == asked.constEnd()) continue;
        for (const size_t k : *under) rows[k].push_back(texts);
    }
    return true;
}

}  // namespace

bool ReadUnderKeys(const StatementTarget& target, const QString& table,
                   const QStringList& keyColumns, const QList<QStringList>& keys,
                   std::vector<std::vector<QStringList>>& rows, QString& status) {
    // Both readers index the buckets without a check, so there must be one per key before either
    // runs.
    rows.assign(static_cast<size_t>(keys.size()), {});
    if (keys.isEmpty()) return true;
    QString error;
    const bool read =
        target.HasFile()
            ? ReadOnFile(target.connectionText, table, keyColumns, keys, rows, error)
            : ReadOnServer(target.connectionText, table, keyColumns, keys, rows, error);
    if (read) return true;
    // A failure at a later key leaves the earlier buckets filled; the caller gets them all empty
    // rather than a part of the answer.
    rows.assign(static_cast<size_t>(keys.size()), {});
    status = FailureStatus(error);
    return false;
}

}  // namespace data
