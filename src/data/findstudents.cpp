// The find's lookups, on the database the façade names (find.h); the keys they read are
// find.cpp's, which the schema makes and fills below the connections.
#include <libpq-fe.h>
#include <sqlite3.h>

#include "data/connection.h"
#include "data/detail.h"
#include "data/find.h"
#include "data/pgconnection.h"

namespace data {

// Counts the students that lack find keys and finds those matching a typed text, on a server or in
// a file. A target without a file goes to the server connection, any other to the file's own. Both
// paths of the find feed one helper, so both forms of the statement must give the total in column
// 0 and the student's fields in columns 1 to 6. The count is -1 when there is no connection to
// ask.
qint64 StudentsWithoutFindKeys(const StatementTarget& target, FailureSink error) {
    if (!target.HasFile()) {
        std::shared_ptr<ServerConnection> server = ServerForStatement(target.connectionText, error);
        return server ? StudentsWithoutFindKeys(*server, error) : -1;
    }
    std::shared_ptr<Connection> connection = ConnectionForStatement(target.connectionText, error);
    return connection ? StudentsWithoutFindKeys(connection->handle(), error) : -1;
}

bool FindStudents(const StatementTarget& target, const QString& typed, int limit,
                  FoundStudents& found, FailureSink error) {
    found = {};
    const QStringList values = FindValues(typed, limit);
    // A text whose first value is empty finds nothing: that is a success with the emptied result,
    // before any connection is asked for.
    if (values.first().isEmpty()) return true;
    // Each row brings the total again; with no row it stays as the reset above left it.
    const auto add = [&](qint64 total, const std::function<QString(int)>& field) {
        found.total = total;
        found.shown.append({field(1), field(2), field(3), field(4), field(5), field(6)});
    };
    if (!target.HasFile()) {
        std::shared_ptr<ServerConnection> server = ServerForStatement(target.connectionText, error);
        ServerResult result =
            server ? server->Exec(FindStatement(true, typed), ServerTexts(values), error) : nullptr;
        if (!result) {
            if (server) NoteFailure(server.get());
            return false;
        }
        for (int r = 0; r < PQntuples(result.get()); ++r)
            add(QByteArray(PQgetvalue(result.get(), r, 0)).toLongLong(),
                [&](int c) { return QString::fromUtf8(PQgetvalue(result.get(), r, c)); });
        return true;
    }
    // Every keystroke asks: a kept connection, its statement prepared once per form of text.
    std::shared_ptr<Connection> connection =
        ConnectionForStatement(target.connectionText, error, StatementUse::Reading);
    if (!connection) return false;
    sqlite3* db = connection->handle();
    PreparedStatement stmt;
    if (!stmt.Prepare(*connection, FindStatement(false, typed), error) ||
        !stmt.BindTexts(values, error)) {
        NoteFailure(connection.get());
        return false;
    }
    int rc;
    // SQLite's texts last only until the next step, so `add` copies them into QStrings within the
    // loop.
    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW)
        add(sqlite3_column_int64(stmt.get(), 0), [&](int c) {
            return QString::fromUtf8(
                reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), c)));
        });
    // Any code but a row ends the loop, and only SQLITE_DONE means the rows are complete; after a
    // failure `found` may already hold some.
    if (rc == SQLITE_DONE) return true;
    error = FileFailed(db);
    NoteFailure(connection.get());
    return false;
}

}  // namespace data
