/*
 * Compiles, binds and reuses SQLite statements, and runs plain SQL inside a file transaction. A
 * PreparedStatement first asks its connection's cache for a statement of the same text and
 * compiles one only when there is none. Its destructor hands the statement back, so the cache must
 * outlive the statements prepared through it.
 */
#include <sqlite3.h>

#include "data/connection.h"
#include "data/detail.h"
#include "data/failure.h"

namespace data {

StatementCache::~StatementCache() { Clear(); }

void StatementCache::Clear() {
    for (sqlite3_stmt* stmt : std::as_const(kept_)) sqlite3_finalize(stmt);
    kept_.clear();
}

// The statement leaves the cache while it is used, so a second use of the same text meanwhile
// finds nothing and compiles its own.
sqlite3_stmt* StatementCache::Take(const QByteArray& sql) {
    const auto found = kept_.find(sql);
    if (found == kept_.end()) return nullptr;
    sqlite3_stmt* stmt = found.value();
    kept_.erase(found);
    return stmt;
}

void StatementCache::GiveBack(const QByteArray& sql, sqlite3_stmt* stmt) {
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    // A twin compiled during such a nested use may find its place taken; inserting it would
    // replace the kept pointer and leak that statement.
    if (kept_.size() >= kKept || kept_.contains(sql)) {
        sqlite3_finalize(stmt);
        return;
    }
    kept_.insert(sql, stmt);
}

PreparedStatement::~PreparedStatement() {
    if (owner_ && stmt_)
        owner_->GiveBack(sql_, stmt_);
    else
        sqlite3_finalize(stmt_);
}

bool PreparedStatement::Prepare(Connection& connection, const QByteArray& sql, FailureSink error) {
    if (sqlite3_stmt* kept = connection.Prepared().Take(sql)) {
        db_ = connection.handle();
        stmt_ = kept;
    } else if (!Prepare(connection.handle(), sql, error)) {
        return false;
    }
    // Set only after success, so a text refused for holding a second statement is finalized by the
    // destructor and not kept.
    owner_ = &connection.Prepared();
    sql_ = sql;
    return true;
}

bool PreparedStatement::Prepare(sqlite3* db, const QByteArray& sql, FailureSink error) {
    db_ = db;
    const char* tail = nullptr;
    if (sqlite3_prepare_v2(db, sql.constData(), static_cast<int>(sql.size()), &stmt_, &tail) !=
        SQLITE_OK) {
        error = FileFailed(db);
        return false;
    }
    if (!stmt_) {
        error = Failure(QStringLiteral("the statement is empty"));
        return false;
    }
    // "select 1; " passes; "select 1; select 2" does not, nor does a comment after the semicolon.
    for (const char* p = tail; p && *p; ++p) {
        if (*p != ' ' && *p != '\t' && *p != '\n' && *p != '\r' && *p != ';') {
            error = Failure(QStringLiteral("only one statement may be run at a time"));
            return false;
        }
    }
    return true;
}

bool PreparedStatement::BindTexts(const QStringList& values, FailureSink error) {
    if (sqlite3_bind_parameter_count(stmt_) != values.size()) {
        error = Failure(
            QStringLiteral("the statement has %1 parameter markers but %2 values were given")
                .arg(sqlite3_bind_parameter_count(stmt_))
                .arg(values.size()));
        return false;
    }
    for (int i = 0; i < values.size(); ++i) {
        const QByteArray text = values.at(i).toUtf8();
        // SQLite numbers parameters from 1. SQLITE_TRANSIENT makes it copy the text, which is gone
        // after this turn of the loop.
        if (sqlite3_bind_text(stmt_, i + 1, text.constData(), static_cast<int>(text.size()),
                              SQLITE_TRANSIENT) != SQLITE_OK) {
            error = FileFailed(db_);
            return false;
        }
    }
    return true;
}

bool InFileTransaction(sqlite3* db, const char* begin, const std::function<bool()>& work,
                       FailureSink error) {
    if (!ExecAll(db, {QLatin1String(begin)}, error)) return false;
    if (work() && ExecAll(db, {QStringLiteral("COMMIT")}, error)) return true;
    // Takes the ROLLBACK's own error, so that it does not overwrite why the work or the COMMIT
    // failed.
    QString ignored;
    // A failed COMMIT may have ended the transaction already; a second end does no harm.
    if (!sqlite3_get_autocommit(db)) ExecAll(db, {QStringLiteral("ROLLBACK")}, ignored);
    return false;
}

bool ExecAll(sqlite3* db, const QStringList& statements, FailureSink error) {
    // Stops at the first failure; what earlier statements did stays unless the caller holds a
    // transaction.
    for (const QString& sql : statements) {
        char* message = nullptr;
        if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &message) != SQLITE_OK) {
            error = FileFailed(db);
            sqlite3_free(message);
            return false;
        }
    }
    return true;
}

}  // namespace data
