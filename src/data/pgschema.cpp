#include <libpq-fe.h>
#include <sqlite3.h>

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include "base/text.h"
#include "data/connection.h"
#include "data/dates.h"
#include "data/detail.h"
#include "data/gate.h"
#include "data/pgconnection.h"
#include "data/schema.h"
#include "data/server.h"

namespace data {

namespace {

// Equality of texts ignores letter case, as NOCASE does on the file: ICU's comparison at
// the second strength (letters and accents, not case). Not deterministic, so that equal
// texts of different case are equal for = and for the indexes alike.
constexpr auto kCollation =
    "CREATE COLLATION IF NOT EXISTS quillon_nocase (provider = icu, locale = "
    "'und-u-ks-level2', deterministic = false)";

// The tally of the large tables, kept by statement triggers: one update per statement, so a
// copy of a million rows costs one.
const char* const kTallyFunctions[] = {
    "CREATE OR REPLACE FUNCTION quillon_tally_added() RETURNS trigger LANGUAGE plpgsql AS $$ "
    "BEGIN UPDATE tally_Form SET row_Count = row_Count + (SELECT count(*) FROM added) "
    "WHERE table_Name = TG_TABLE_NAME::text COLLATE quillon_nocase; RETURN NULL; END $$",
    "CREATE OR REPLACE FUNCTION quillon_tally_removed() RETURNS trigger LANGUAGE plpgsql AS $$ "
    "BEGIN UPDATE tally_Form SET row_Count = row_Count - (SELECT count(*) FROM removed) "
    "WHERE table_Name = TG_TABLE_NAME::text COLLATE quillon_nocase; RETURN NULL; END $$",
};

constexpr auto kNotEmpty = "the server database already holds records in %1";
constexpr auto kCountsDiffer = "%1: %2 rows on one side, %3 on the other";

QString TableOfStatement(const QString& statement, const QRegularExpression& pattern) {
    const auto m = pattern.match(statement);
    return m.hasMatch() ? m.captured(1) : QString();
}

bool IsSchemaTable(const QString& name) {
    if (name.compare(QLatin1String(kTallyTable), Qt::CaseInsensitive) == 0) return true;
    for (const TableShape& table : Tables())
        if (name.compare(QLatin1String(table.name), Qt::CaseInsensitive) == 0) return true;
    return false;
}

// --- a plain connection of its own ---

class Server {
  public:
    explicit Server(const QString& server) : server_(server) {}
    ~Server() {
        if (conn_) PQfinish(conn_);
    }
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    bool Open(QString& error) {
        conn_ = OpenServer({server_, DatabasePassword()}, error);
        return conn_ != nullptr;
    }
    PGconn* get() const { return conn_; }

    ServerResult Run(const QByteArray& sql, const ServerValues& values, QString& error) const {
        std::vector<const char*> texts;
        for (const auto& value : values) texts.push_back(value ? value->constData() : nullptr);
        ServerResult result(PQexecParams(conn_, sql.constData(), static_cast<int>(texts.size()),
                                         nullptr, texts.data(), nullptr, nullptr, 0));
        if (!ServerSucceeded(conn_, result.get(), error)) return nullptr;
        return result;
    }
    bool Exec(const QString& sql, QString& error) const {
        return Run(sql.toUtf8(), {}, error) != nullptr;
    }
    qint64 Count(const QString& table, QString& error) const {
        ServerResult result = Run("select count(*) from " + table.toUtf8(), {}, error);
        return result ? QByteArray(PQgetvalue(result.get(), 0, 0)).toLongLong() : -1;
    }
    bool HasSchema(QString& error) const {
        ServerResult result = Run("select to_regclass('user_form') is not null", {}, error);
        return result && PQgetvalue(result.get(), 0, 0)[0] == 't';
    }

  private:
    QString server_;
    PGconn* conn_ = nullptr;
};

bool ExecAll(const Server& server, const QStringList& statements, QString& error) {
    for (const QString& sql : statements)
        if (!server.Exec(sql, error)) return false;
    return true;
}

// --- the file's side ---

sqlite3* OpenSchoolFile(const QString& file, QString& error) {
    if (!QFileInfo::exists(file)) {
        error = QStringLiteral("there is no database file at %1").arg(file);
        return nullptr;
    }
    sqlite3* db = OpenFile(file, false, error);
    if (!db) return nullptr;
    if (!PasswordOpensGate(db, DatabasePassword(), error)) {
        sqlite3_close_v2(db);
        return nullptr;
    }
    return db;
}

bool FileExec(sqlite3* db, const char* sql, QString& error) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
    error = QString::fromUtf8(message ? message : sqlite3_errmsg(db));
    sqlite3_free(message);
    return false;
}

qint64 FileCount(sqlite3* db, const QString& table, QString& error) {
    PreparedStatement stmt;
    if (!stmt.Prepare(db, "select count(*) from " + table.toUtf8(), error)) return -1;
    if (sqlite3_step(stmt.get()) != SQLITE_ROW) {
        error = QString::fromUtf8(sqlite3_errmsg(db));
        return -1;
    }
    return sqlite3_column_int64(stmt.get(), 0);
}

// One field in COPY's text form.
void AppendCopyField(QByteArray& line, const unsigned char* text, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        const char c = static_cast<char>(text[i]);
        switch (c) {
            case '\\':
                line += "\\\\";
                break;
            case '\t':
                line += "\\t";
                break;
            case '\n':
                line += "\\n";
                break;
            case '\r':
                line += "\\r";
                break;
            default:
                line += c;
        }
    }
}

bool CopyTableToServer(sqlite3* db, const Server& server, const TableShape& table, QString& error) {
    const QByteArray columns = table.columns.join(QLatin1Char(',')).toUtf8();
    PreparedStatement read;
    if (!read.Prepare(db, "select " + columns + " from " + QByteArray(table.name), error))
        return false;
    const QByteArray copy = "COPY " + QByteArray(table.name) + " (" + columns + ") FROM STDIN";
    ServerResult start(PQexec(server.get(), copy.constData()));
    if (PQresultStatus(start.get()) != PGRES_COPY_IN) {
        if (ServerSucceeded(server.get(), start.get(), error))
            error = QStringLiteral("the server did not take the rows of %1")
                        .arg(QLatin1String(table.name));
        return false;
    }
    QByteArray batch;
    int rc;
    const int count = static_cast<int>(table.columns.size());
    while ((rc = sqlite3_step(read.get())) == SQLITE_ROW) {
        for (int c = 0; c < count; ++c) {
            if (c > 0) batch += '\t';
            if (sqlite3_column_type(read.get(), c) == SQLITE_NULL)
                batch += "\\N";
            else
                AppendCopyField(batch, sqlite3_column_text(read.get(), c),
                                sqlite3_column_bytes(read.get(), c));
        }
        batch += '\n';
        if (batch.size() > (1 << 20)) {
            if (PQputCopyData(server.get(), batch.constData(), static_cast<int>(batch.size())) != 1)
                break;
            batch.clear();
        }
    }
    const bool readAll = rc == SQLITE_DONE;
    if (!readAll) error = QString::fromUtf8(sqlite3_errmsg(db));
    if (readAll && !batch.isEmpty())
        PQputCopyData(server.get(), batch.constData(), static_cast<int>(batch.size()));
    PQputCopyEnd(server.get(), readAll ? nullptr : "the file could not be read");
    bool ok = readAll;
    while (PGresult* result = PQgetResult(server.get())) {
        QString copyError;
        if (!ServerSucceeded(server.get(), result, copyError)) {
            if (ok) error = QStringLiteral("%1: %2").arg(QLatin1String(table.name), copyError);
            ok = false;
        }
        PQclear(result);
    }
    return ok;
}

// Rows counted on both sides, table by table; any difference fails the copy.
bool CountsAgree(sqlite3* db, const Server& server, QString& counts, QString& error) {
    QStringList lines;
    for (const TableShape& table : Tables()) {
        const QString name = QLatin1String(table.name);
        const qint64 onFile = FileCount(db, name, error);
        const qint64 onServer = server.Count(name, error);
        if (onFile < 0 || onServer < 0) return false;
        if (onFile != onServer) {
            error = QString::fromLatin1(kCountsDiffer).arg(name).arg(onFile).arg(onServer);
            return false;
        }
        lines << QStringLiteral("%1 %2").arg(name).arg(onFile);
    }
    counts = lines.join(QLatin1Char('\n'));
    return true;
}

bool CopyTableToFile(const Server& server, sqlite3* db, const TableShape& table, QString& error) {
    const QByteArray columns = table.columns.join(QLatin1Char(',')).toUtf8();
    ServerResult rows = server.Run("select " + columns + " from " + table.name, {}, error);
    if (!rows) return false;
    QStringList markers;
    for (qsizetype c = 0; c < table.columns.size(); ++c) markers << QStringLiteral("?");
    PreparedStatement insert;
    if (!insert.Prepare(db,
                        "insert into " + QByteArray(table.name) + " (" + columns + ") values (" +
                            markers.join(QLatin1Char(',')).toLatin1() + ")",
                        error))
        return false;
    const int count = PQnfields(rows.get());
    for (int r = 0; r < PQntuples(rows.get()); ++r) {
        sqlite3_reset(insert.get());
        for (int c = 0; c < count; ++c) {
            if (PQgetisnull(rows.get(), r, c))
                sqlite3_bind_null(insert.get(), c + 1);
            else
                sqlite3_bind_text(insert.get(), c + 1, PQgetvalue(rows.get(), r, c),
                                  PQgetlength(rows.get(), r, c), SQLITE_STATIC);
        }
        if (sqlite3_step(insert.get()) != SQLITE_DONE) {
            error = QString::fromUtf8(sqlite3_errmsg(db));
            return false;
        }
    }
    return true;
}

void RemoveFileAndCompanions(const QString& file) {
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
        QFile::remove(file + QLatin1String(suffix));
}

}  // namespace

QStringList ServerSchemaStatements() {
    static const QRegularExpression createTable(QStringLiteral("^CREATE TABLE ([A-Za-z_]+) \\("),
                                                QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression createIndex(
        QStringLiteral("^CREATE INDEX \\S+ ON ([A-Za-z_]+)"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression tallyRow(
        QStringLiteral("^INSERT INTO %1 VALUES \\('([A-Za-z_]+)', 0\\)$")
            .arg(QLatin1String(kTallyTable)),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression nocase(QStringLiteral("\\bTEXT COLLATE NOCASE\\b"),
                                           QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression dateTime(QStringLiteral("\\bDATETIME\\b"),
                                             QRegularExpression::CaseInsensitiveOption);
    QStringList statements{QString::fromLatin1(kCollation)};
    QStringList tallied;
    QStringList indexes;
    // The file's schema is the one list of tables, columns and indexes; only its types and
    // its triggers are the engine's own.
    for (QString statement : SchemaStatements()) {
        if (const QString table = TableOfStatement(statement, createTable); !table.isEmpty()) {
            if (!IsSchemaTable(table)) continue;
            statement.replace(nocase, QStringLiteral("text COLLATE quillon_nocase"));
            statement.replace(dateTime, QStringLiteral("timestamp(0)"));
            statements << statement;
        } else if (const QString indexed = TableOfStatement(statement, createIndex);
                   !indexed.isEmpty()) {
            if (IsSchemaTable(indexed)) indexes << statement;
        } else if (const QString counted = TableOfStatement(statement, tallyRow);
                   !counted.isEmpty()) {
            statements << statement;
            tallied << counted;
        }
    }
    statements << indexes;
    for (const char* function : kTallyFunctions) statements << QString::fromLatin1(function);
    for (const QString& table : tallied) {
        statements
            << QStringLiteral(
                   "CREATE TRIGGER %1_tally_insert AFTER INSERT ON %1 REFERENCING NEW "
                   "TABLE AS added FOR EACH STATEMENT EXECUTE FUNCTION quillon_tally_added()")
                   .arg(table);
        statements << QStringLiteral(
                          "CREATE TRIGGER %1_tally_delete AFTER DELETE ON %1 REFERENCING OLD "
                          "TABLE AS removed FOR EACH STATEMENT EXECUTE FUNCTION "
                          "quillon_tally_removed()")
                          .arg(table);
    }
    return statements;
}

bool CreateServerDatabase(const QString& serverText, const QString& owner, const QString& userId,
                          const QString& passwordHash, QString& error) {
    Server server(serverText);
    if (!server.Open(error)) return false;
    if (!server.Exec(QStringLiteral("BEGIN"), error)) return false;
    if (!owner.isEmpty()) {
        const QByteArray name = owner.toUtf8();
        char* quoted = PQescapeIdentifier(server.get(), name.constData(), name.size());
        const bool ok =
            quoted &&
            server.Exec(QStringLiteral("SET LOCAL ROLE %1").arg(QString::fromUtf8(quoted)), error);
        PQfreemem(quoted);
        if (!ok) return false;
    }
    if (server.HasSchema(error)) {
        error = QStringLiteral("the server database already holds the tables");
        return false;
    }
    if (!error.isEmpty() || !ExecAll(server, ServerSchemaStatements(), error)) return false;
    const QString now = QDateTime::currentDateTime().toString(base::Text(kDateTimeFormat));
    if (!server.Run("insert into user_Form (user_ID, user_PWD, user_Date) values ($1, $2, $3)",
                    ServerTexts({userId, passwordHash, now}), error))
        return false;
    return server.Exec(QStringLiteral("COMMIT"), error);
}

bool CopyFileToServer(const QString& file, const QString& serverText, QString& counts,
                      QString& error) {
    sqlite3* db = OpenSchoolFile(file, error);
    if (!db) return false;
    Server server(serverText);
    // The file's own transaction gives one consistent state to read.
    bool ok = server.Open(error) && FileExec(db, "BEGIN", error) &&
              server.Exec(QStringLiteral("BEGIN ISOLATION LEVEL SERIALIZABLE"), error);
    if (ok) {
        const bool hasSchema = server.HasSchema(error);
        ok = error.isEmpty() && (hasSchema || ExecAll(server, ServerSchemaStatements(), error));
    }
    for (const TableShape& table : Tables()) {
        if (!ok) break;
        const qint64 already = server.Count(QLatin1String(table.name), error);
        if (already != 0) {
            if (already > 0) error = QString::fromLatin1(kNotEmpty).arg(QLatin1String(table.name));
            ok = false;
            break;
        }
        ok = CopyTableToServer(db, server, table, error);
    }
    ok = ok && CountsAgree(db, server, counts, error) &&
         server.Exec(QStringLiteral("COMMIT"), error);
    QString ignored;
    FileExec(db, "ROLLBACK", ignored);
    sqlite3_close_v2(db);
    return ok;
}

bool CopyServerToFile(const QString& serverText, const QString& file, QString& counts,
                      QString& error) {
    if (QFileInfo::exists(file)) {
        error = QStringLiteral("the database file %1 already exists").arg(file);
        return false;
    }
    Server server(serverText);
    if (!server.Open(error) ||
        !server.Exec(QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"), error))
        return false;
    // A file made as for a new school; its first account goes, the server's accounts come.
    if (!CreateDatabase(file, QStringLiteral("copy"), QString(), DatabasePassword(), error))
        return false;
    sqlite3* db = OpenSchoolFile(file, error);
    bool ok = db && FileExec(db, "BEGIN IMMEDIATE", error) &&
              FileExec(db, "delete from user_Form", error);
    for (const TableShape& table : Tables()) {
        if (!ok) break;
        ok = CopyTableToFile(server, db, table, error);
    }
    ok = ok && CountsAgree(db, server, counts, error) && FileExec(db, "COMMIT", error) &&
         FileExec(db, "PRAGMA wal_checkpoint(TRUNCATE)", error);
    if (db) sqlite3_close_v2(db);
    if (!ok) RemoveFileAndCompanions(file);
    return ok;
}

}  // namespace data
