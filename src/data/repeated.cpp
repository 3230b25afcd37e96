#include "data/repeated.h"

#include <sqlite3.h>

#include "data/connection.h"
#include "data/detail.h"
#include "data/failure.h"
#include "data/pgconnection.h"
#include "data/rowset.h"
#include "data/runquery.h"

namespace data {

namespace {

sqlite3_stmt* Stmt(void* stmt) { return static_cast<sqlite3_stmt*>(stmt); }

// The table of "insert into <table> values (?,...,?)" with one marker per value, or nothing
// for any other statement.
QByteArray TableOfRowInsert(const QString& sql, qsizetype values) {
    const QStringList words = sql.simplified().split(u' ');
    if (words.size() < 4 || words[0].compare(QLatin1String("insert"), Qt::CaseInsensitive) != 0 ||
        words[1].compare(QLatin1String("into"), Qt::CaseInsensitive) != 0 || values == 0)
        return {};
    const QString& table = words[2];
    for (const QChar c : table)
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != u'_') return {};
    QString markers = words.mid(3).join(QString()).toLower();
    QString expected = QStringLiteral("values(");
    for (qsizetype v = 0; v < values; ++v)
        expected += v == 0 ? QStringLiteral("?") : QStringLiteral(",?");
    return markers == expected + u')' ? table.toLatin1() : QByteArray();
}

}  // namespace

RepeatedStatement::RepeatedStatement(const StatementTarget& target, QString sql)
    : sql_(std::move(sql)), target_(std::make_unique<StatementTarget>(target)) {}

RepeatedStatement::~RepeatedStatement() {
    // Finalized before the connection can go: a statement may not outlive its connection.
    sqlite3_finalize(Stmt(stmt_));
}

bool RepeatedStatement::Prepare(FailureSink error) {
    connection_ = ConnectionForStatement(target_->connectionText, error);
    if (!connection_) return false;
    const QByteArray sql = sql_.toUtf8();
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v3(connection_->handle(), sql.constData(), static_cast<int>(sql.size()),
                           SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK ||
        !stmt) {
        error = FileFailed(connection_->handle());
        sqlite3_finalize(stmt);
        NoteFailure(connection_.get());
        connection_.reset();
        return false;
    }
    stmt_ = stmt;
    return true;
}

bool RepeatedStatement::Run(const QStringList& values, QString& status, QStringList* firstRow) {
    QString error;
    if (firstRow) firstRow->clear();
    // A server speaks its own dialect, which RunQuery translates; the statement is simply run
    // each time there, except an insert of one row, which waits to go with the rows after it
    // (ServerConnection::Insert). A statement once prepared stays on its connection.
    if (!stmt_ && !target_->preparesRepeated) {
        if (const QByteArray table = TableOfRowInsert(sql_, values.size());
            !table.isEmpty() && !firstRow) {
            std::shared_ptr<ServerConnection> server =
                ServerForStatement(target_->connectionText, error);
            if (server && server->Insert(table, ServerTexts(values), error)) return true;
            if (server) NoteFailure(server.get());
            status = FailureStatus(error);
            return false;
        }
        std::unique_ptr<RowSet> rows = target_->run(sql_, values, status);
        if (IsFailure(status)) return false;
        if (rows && firstRow && !rows->AtEnd())
            for (int c = 0; c < rows->FieldCount(); ++c) *firstRow << rows->Fields(c).Text();
        return true;
    }
    if (!stmt_ && !Prepare(error)) {
        status = FailureStatus(error);
        return false;
    }
    sqlite3_stmt* stmt = Stmt(stmt_);
    sqlite3* db = connection_->handle();
    const auto fail = [&] {
        status = FailureStatus(FileFailed(db));
        sqlite3_reset(stmt);
        NoteFailure(connection_.get());
        return false;
    };
    if (sqlite3_bind_parameter_count(stmt) != values.size()) {
        status = FailureStatus(
            QStringLiteral("the statement has %1 parameter markers but %2 values were given")
                .arg(sqlite3_bind_parameter_count(stmt))
                .arg(values.size()));
        NoteFailure(connection_.get());
        return false;
    }
    for (int i = 0; i < values.size(); ++i) {
        const QByteArray text = values.at(i).toUtf8();
        if (sqlite3_bind_text(stmt, i + 1, text.constData(), static_cast<int>(text.size()),
                              SQLITE_TRANSIENT) != SQLITE_OK)
            return fail();
    }
    const int rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW && firstRow) {
        for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
            *firstRow << (text ? QString::fromUtf8(text, sqlite3_column_bytes(stmt, c))
                               : QString(QLatin1String("")));
        }
    }
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) return fail();
    // Reset at once, so that no run leaves a read open when the transaction commits.
    sqlite3_reset(stmt);
    return true;
}

}  // namespace data
