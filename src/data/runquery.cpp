#include "data/runquery.h"

#include <sqlite3.h>

#include "data/connection.h"
#include "data/detail.h"
#include "data/text.h"

namespace data {

namespace {

constexpr auto kActionWords = "INSERT,DELETE,UPDATE";

QString FirstWord(const QString& statement) {
    const qsizetype space = statement.indexOf(u' ');
    return space < 0 ? statement : statement.left(space);
}

bool RunAction(Connection& connection, const QString& statement, const QStringList& values,
               QString& error) {
    PreparedStatement stmt;
    if (!stmt.Prepare(connection.handle(), statement.toUtf8(), error) ||
        !stmt.BindTexts(values, error))
        return false;
    int rc;
    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE) {
        error = QString::fromUtf8(sqlite3_errmsg(connection.handle()));
        return false;
    }
    return true;
}

}  // namespace

std::unique_ptr<RowSet> RunQuery(const QString& statement, const QStringList& values,
                                 QString& status) {
    const QString firstWord = FirstWord(statement);
    QString error;
    std::shared_ptr<Connection> connection = ConnectionForStatement(error);
    if (!connection) {
        status = FailureStatus(error);
        return nullptr;
    }
    if (QString::fromLatin1(kActionWords).contains(firstWord.toUpper())) {
        if (!RunAction(*connection, statement, values, error)) {
            status = FailureStatus(error);
            NoteFailure(connection.get());
            return nullptr;
        }
        status = firstWord + QStringLiteral(" query successful");
        return nullptr;
    }
    auto rowSet = RowSet::Open(connection, TrimBlanks(statement), values, error);
    if (!rowSet) {
        status = FailureStatus(error);
        NoteFailure(connection.get());
        return nullptr;
    }
    status = QStringLiteral("查询到%1 条记录 ").arg(rowSet->RecordCount());
    return rowSet;
}

QString FailureStatus(const QString& detail) {
    return QString::fromUtf8(kFailurePrefix) + detail;
}

bool IsFailure(const QString& status) {
    return status.startsWith(QString::fromUtf8(kFailurePrefix));
}

}  // namespace data
