#include <sqlite3.h>

#include "data/detail.h"

namespace data {

PreparedStatement::~PreparedStatement() { sqlite3_finalize(stmt_); }

bool PreparedStatement::Prepare(sqlite3* db, const QByteArray& sql, QString& error) {
    db_ = db;
    const char* tail = nullptr;
    if (sqlite3_prepare_v2(db, sql.constData(), static_cast<int>(sql.size()), &stmt_, &tail) !=
        SQLITE_OK) {
        error = QString::fromUtf8(sqlite3_errmsg(db));
        return false;
    }
    if (!stmt_) {
        error = QStringLiteral("the statement is empty");
        return false;
    }
    for (const char* p = tail; p && *p; ++p) {
        if (*p != ' ' && *p != '\t' && *p != '\n' && *p != '\r' && *p != ';') {
            error = QStringLiteral("only one statement may be run at a time");
            return false;
        }
    }
    return true;
}

bool PreparedStatement::BindTexts(const QStringList& values, QString& error) {
    if (sqlite3_bind_parameter_count(stmt_) != values.size()) {
        error = QStringLiteral("the statement has %1 parameter markers but %2 values were given")
                    .arg(sqlite3_bind_parameter_count(stmt_))
                    .arg(values.size());
        return false;
    }
    for (int i = 0; i < values.size(); ++i) {
        const QByteArray text = values.at(i).toUtf8();
        if (sqlite3_bind_text(stmt_, i + 1, text.constData(), static_cast<int>(text.size()),
                              SQLITE_TRANSIENT) != SQLITE_OK) {
            error = QString::fromUtf8(sqlite3_errmsg(db_));
            return false;
        }
    }
    return true;
}

bool ExecAll(sqlite3* db, const QStringList& statements, QString& error) {
    for (const QString& sql : statements) {
        char* message = nullptr;
        if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &message) != SQLITE_OK) {
            error = QString::fromUtf8(message ? message : sqlite3_errmsg(db));
            sqlite3_free(message);
            return false;
        }
    }
    return true;
}

}  // namespace data
