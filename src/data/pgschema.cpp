#include <libpq-fe.h>
#include <sqlite3.h>

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QtEndian>
#include <algorithm>

#include "base/leftovers.h"
#include "base/text.h"
#include "data/backup.h"
#include "data/connection.h"
#include "data/dates.h"
#include "data/detail.h"
#include "data/find.h"
#include "data/gate.h"
#include "data/history.h"
#include "data/pgconnection.h"
#include "data/schema.h"
#include "data/server.h"
#include "data/signins.h"

namespace data {

namespace {

// The name a copy from a server is made under, beside the file it becomes.
constexpr auto kCopyingSuffix = ".copying";
// Equality of texts ignores letter case: ICU's comparison at the second strength (letters
// and accents, not case). Not deterministic, so that equal texts of different case are equal
// for = and for the indexes alike. It also takes full-width and half-width forms as one,
// which the file's NOCASE does not: the statements add the file's own rule beside it
// (ServerStatement), and the collation narrows through the indexes only.
constexpr auto kCollation =
    "CREATE COLLATION IF NOT EXISTS quillon_nocase (provider = icu, locale = "
    "'und-u-ks-level2', deterministic = false)";

// The tally of the large tables, kept by statement triggers: one row per statement, so a
// copy of a million rows costs one. Each statement adds a row of its own with its change
// instead of updating one row per table: no writer waits for another's transaction to end
// (a long import held the one row's lock for its whole length, and every other desk's add
// waited on it). The count is the sum; a reader folds the rows from time to time
// (ServerTally). Each transaction also keeps its own change in a setting of its own, so that
// a count read inside it is exact without reading the table in that transaction.
const char* const kTallyFunctions[] = {
    "CREATE OR REPLACE FUNCTION quillon_tally_note(counted text, change bigint) RETURNS void "
    "LANGUAGE plpgsql AS $$ DECLARE mine text := 'quillon.tally_' || lower(counted); BEGIN "
    "IF change <> 0 THEN INSERT INTO tally_Form (table_Name, row_Count) VALUES (counted, change); "
    "PERFORM set_config(mine, (coalesce(nullif(current_setting(mine, true), ''), '0')::bigint "
    "+ change)::text, true); END IF; END $$",
    "CREATE OR REPLACE FUNCTION quillon_tally_added() RETURNS trigger LANGUAGE plpgsql AS $$ "
    "BEGIN PERFORM quillon_tally_note(TG_TABLE_NAME::text, (SELECT count(*) FROM added)); "
    "RETURN NULL; END $$",
    "CREATE OR REPLACE FUNCTION quillon_tally_removed() RETURNS trigger LANGUAGE plpgsql AS $$ "
    "BEGIN PERFORM quillon_tally_note(TG_TABLE_NAME::text, -(SELECT count(*) FROM removed)); "
    "RETURN NULL; END $$",
};

// The change history on the server, as the file's (history.cpp) writes it: each of the eight
// tables hands its changed row to one function, which writes a removal as a change of its own
// and folds a written row into the removal of the same key in the same transaction (a
// modify). The transaction is the server's own number; the operator is the session's
// quillon.operator, which the data layer sets on every connection before it runs anything.
constexpr auto kRecordFunction =
    "CREATE OR REPLACE FUNCTION quillon_history_record(changed_table text, added boolean, "
    "changed_key text, student text, hidden text, altered text) RETURNS void LANGUAGE plpgsql "
    "AS $$ DECLARE change bigint := txid_current(); folded integer := 0; BEGIN "
    "IF added THEN UPDATE history_Form SET history_New = altered WHERE history_No = (SELECT "
    "max(history_No) FROM history_Form WHERE history_Table = changed_table AND history_Key = "
    "changed_key AND history_Change = change AND history_New IS NULL); "
    "GET DIAGNOSTICS folded = ROW_COUNT; END IF; "
    "IF folded = 0 THEN INSERT INTO history_Form (history_Time, history_User, history_Table, "
    "history_Key, history_Stu, history_Old, history_New, history_Change) VALUES "
    "(to_char(clock_timestamp(), 'YYYY-MM-DD HH24:MI:SS'), "
    "coalesce(current_setting('quillon.operator', true), ''), changed_table, changed_key, "
    "student, CASE WHEN added THEN NULL ELSE hidden END, CASE WHEN added THEN hidden END, "
    "change); END IF; END $$";
// An entry of the program's own (an import's note), written as the triggers write theirs: a
// desks' role that may not write the history may still say what it imported, and nothing
// that would pass for a record's change.
constexpr auto kNoteFunction =
    "CREATE OR REPLACE FUNCTION quillon_history_note(kind text, note_key text, note text) "
    "RETURNS void LANGUAGE plpgsql AS $$ BEGIN IF kind NOT IN ('import', 'restore', 'repair') "
    "THEN RAISE EXCEPTION 'not a note of the program: %', kind; END IF; INSERT INTO "
    "history_Form (history_Time, history_User, history_Table, history_Key, history_New) VALUES "
    "(to_char(clock_timestamp(), 'YYYY-MM-DD HH24:MI:SS'), "
    "coalesce(current_setting('quillon.operator', true), ''), kind, note_key, note); END $$";
// Only the time is compared byte by byte, as the file's plain text column does. The hash
// column stays empty: the server's history is not chained. Each change would have to read the
// newest entry's hash, so every two desks writing at once would conflict on it and one would
// run again; and whoever may alter the history there may also replace the function that would
// write the chain. The server's access control keeps it instead.
constexpr auto kHistoryTableStatement =
    "CREATE TABLE IF NOT EXISTS history_Form (history_No bigint GENERATED BY DEFAULT AS "
    "IDENTITY PRIMARY KEY, history_Time text COLLATE \"C\", history_User text COLLATE "
    "quillon_nocase, history_Table text COLLATE quillon_nocase, history_Key text COLLATE "
    "quillon_nocase, history_Stu text COLLATE quillon_nocase, history_Old text, history_New "
    "text, history_Change bigint, history_Hash text)";
// The history's texts that ignore letter case (kHistoryTableStatement).
constexpr const char* kHistoryFolded[] = {"history_User", "history_Table", "history_Key",
                                          "history_Stu"};
// A server's history made before the hash column gets it (empty).
constexpr auto kHashColumnStatement =
    "ALTER TABLE history_Form ADD COLUMN IF NOT EXISTS history_Hash text";
// How each table names a row and which column holds its student (-1: none), as the file's
// triggers do.
struct HistoryKey {
    const char* table;
    int keyColumns;
    int student;
};
constexpr HistoryKey kHistoryKeys[] = {
    {"user_Form", 1, -1},  {"class_Form", 1, -1}, {"student_Form", 1, 0}, {"course_Form", 1, -1},
    {"class_Cour", 2, -1}, {"score_Form", 1, 3},  {"prize_Form", 1, -1},  {"prize_Stud", 1, 1},
};
// The operators' roles' changes are kept like the records': their trigger hands each row to
// the same record function. Function and trigger are objects of the roles, named as theirs
// and made with their table (a database made before the roles gets them with it).
constexpr HistoryKey kRolesHistoryKey = {"role_Form", 1, -1};
constexpr auto kRolesChangedFunction = "quillon_roles_changed";
constexpr auto kRolesChangedTrigger = "role_Form_changes";
constexpr auto kPasswordColumn = "user_PWD";
// Waited for by every desk that upgrades a database, so that one makes the history and the
// others find it made.
constexpr auto kUpgradeLock = "SELECT pg_advisory_xact_lock(hashtext('quillon_history'))";

// The history's functions, which its triggers run with the rights of the tables' owner: a
// desks' role that owns nothing may not write the history itself, nor call the one function
// that writes a change. Their search path is fixed, so that no table of a session's own (a
// temporary one) stands in for the history.
constexpr auto kRecordSignature = "quillon_history_record(text, boolean, text, text, text, text)";
constexpr auto kNoteSignature = "quillon_history_note(text, text, text)";
// The record function finds the removal of the same key through the history's index of keys.
// A session plans its statements once, often while a new school's history is a few rows, which
// the server then reads whole; it would go on doing so as an import of thousands of rows makes
// the history grow in one transaction, each row reading every entry before it.
constexpr auto kRecordPlans = "SET enable_seqscan = off";
constexpr auto kRecordPlanned =
    "exists (select 1 from pg_proc where proname = 'quillon_history_record' and "
    "'enable_seqscan=off' = any(proconfig))";
constexpr auto kOwnersRights =
    "DO $$ DECLARE f text; BEGIN FOREACH f IN ARRAY ARRAY[%1] LOOP EXECUTE format('ALTER "
    "FUNCTION %s SECURITY DEFINER SET search_path = %I, pg_temp', f, current_schema()); END "
    "LOOP; END $$";

// Every role that may read the accounts (the desks' among them) may read the roles given to
// them: a desk that could not read its operator's role would be refused every write. The
// grants of the accounts are read from the catalogue, since the desks' role is not named
// where an older database is given the roles.
// Those that may add accounts may write roles too, through the guard below.
constexpr auto kRolesReadable =
    "DO $$ DECLARE r record; BEGIN FOR r IN SELECT DISTINCT a.grantee::regrole::text AS role, "
    "a.privilege_type AS right FROM pg_class c, aclexplode(c.relacl) a WHERE c.oid = "
    "'user_form'::regclass AND a.privilege_type IN ('SELECT', 'INSERT') AND a.grantee <> 0 AND "
    "a.grantee <> c.relowner LOOP EXECUTE format(CASE r.right WHEN 'SELECT' THEN 'GRANT SELECT "
    "ON role_Form TO %s' ELSE 'GRANT INSERT, DELETE ON role_Form TO %s' END, r.role); END LOOP; "
    "END $$";
// The server's own check of every write of role_Form by a role that does not own the tables
// (the desks'): the operator the session names (quillon.operator, as the history reads it)
// must be an account that is an administrator, and when the transaction ends an
// administrator must remain, also after an account is removed. The owner (the admin tool, a
// copy) acts outside the roles. Their search path is fixed, so that no table of a session's
// own stands in for the accounts or the roles.
constexpr auto kAdministratorExists =
    "EXISTS (SELECT 1 FROM user_Form u WHERE NOT EXISTS (SELECT 1 FROM role_Form r WHERE "
    "r.role_User = u.user_ID AND trim(r.role_Name) <> '管理员'))";
constexpr auto kOwnerActs =
    "pg_has_role(current_user, (SELECT relowner FROM pg_class WHERE oid = TG_RELID), 'MEMBER')";
constexpr auto kRolesGuard =
    "CREATE OR REPLACE FUNCTION quillon_roles_guard() RETURNS trigger LANGUAGE plpgsql AS $$ "
    "DECLARE who text := coalesce(current_setting('quillon.operator', true), ''); BEGIN "
    "IF NOT %1 AND (NOT EXISTS (SELECT 1 FROM user_Form WHERE user_ID = who) OR EXISTS (SELECT "
    "1 FROM role_Form WHERE role_User = who AND trim(role_Name) <> '管理员')) THEN RAISE "
    "EXCEPTION 'only an administrator gives roles' USING ERRCODE = '42501'; END IF; "
    "IF TG_OP = 'DELETE' THEN RETURN OLD; END IF; RETURN NEW; END $$";
constexpr auto kRolesRemain =
    "CREATE OR REPLACE FUNCTION quillon_roles_remain() RETURNS trigger LANGUAGE plpgsql AS $$ "
    "BEGIN IF NOT %1 AND NOT %2 THEN RAISE EXCEPTION 'the last administrator stays' USING "
    "ERRCODE = '23514'; END IF; RETURN NULL; END $$";
constexpr auto kRolesFixedPath =
    "DO $$ DECLARE f text; BEGIN FOREACH f IN ARRAY ARRAY['quillon_roles_guard()', "
    "'quillon_roles_remain()'] LOOP EXECUTE format('ALTER FUNCTION %s SET search_path = %I, "
    "pg_temp', f, current_schema()); END LOOP; END $$";
// A constraint trigger cannot be replaced in place.
constexpr const char* kRolesTriggers[] = {
    "CREATE OR REPLACE TRIGGER role_Form_guard BEFORE INSERT OR UPDATE OR DELETE ON role_Form "
    "FOR EACH ROW EXECUTE FUNCTION quillon_roles_guard()",
    "DROP TRIGGER IF EXISTS role_Form_remain ON role_Form",
    "DROP TRIGGER IF EXISTS user_Form_remain ON user_Form",
    "CREATE CONSTRAINT TRIGGER role_Form_remain AFTER INSERT OR UPDATE OR DELETE ON "
    "role_Form DEFERRABLE INITIALLY DEFERRED FOR EACH ROW EXECUTE FUNCTION "
    "quillon_roles_remain()",
    "CREATE CONSTRAINT TRIGGER user_Form_remain AFTER DELETE ON user_Form "
    "DEFERRABLE INITIALLY DEFERRED FOR EACH ROW EXECUTE FUNCTION quillon_roles_remain()",
};

constexpr auto kHasSchema = "服务器数据库里已经有本程序的数据表，保持原样";
constexpr auto kNotEmpty =
    "服务器数据库的 %1 里已经有记录，没有复制：只能复制进空的数据库，或者只有 init --server "
    "建立的第一个操作员帐户的数据库";
constexpr auto kCountsDiffer = "%1 复制后的行数不一致（文件 %2 行，服务器 %3 行），未复制任何记录";
constexpr auto kNoSuchRole = "数据库服务器上没有角色 %1，请先建立它（createuser）";
constexpr auto kDesksOwn =
    "各台电脑登录用的角色 %1 是超级用户、数据表的所有者，或者能成为所有者：这样它能改动数据表和"
    "变更记录。请给各台电脑一个不拥有任何对象的角色";
constexpr auto kFirstAccountReplaced =
    "（服务器上 init --server 建立的第一个操作员帐户“%1”已由文件中的帐户代替）";
constexpr auto kContentsDiffer =
    "%1 的内容复制后与原来的不一致（某些文字或日期未能原样保存），未复制任何记录";

// The shape of the table `name`: one of the eight or of the program's own.
const TableShape* ShapeOf(const QString& name) {
    for (const auto* tables : {&Tables(), &OwnTables()})
        for (const TableShape& table : *tables)
            if (name.compare(QLatin1String(table.name), Qt::CaseInsensitive) == 0) return &table;
    return nullptr;
}

// The columns of the table `name` and the kind of each.
QList<std::pair<QString, ColumnKind>> DeclaredColumns(const QString& name) {
    QList<std::pair<QString, ColumnKind>> columns;
    if (const TableShape* table = ShapeOf(name))
        for (qsizetype c = 0; c < table->columns.size(); ++c)
            columns.append({table->columns.at(c), table->kinds.value(c, ColumnKind::Text)});
    return columns;
}

// The server's type of each kind of column: texts compare as the file's NOCASE through the
// collation (and the statements' own rule beside it), dates are dates, the time of a write
// is kept to the second.
QString ServerType(ColumnKind kind) {
    switch (kind) {
        case ColumnKind::Date:
            return QStringLiteral("date");
        case ColumnKind::DateTime:
            return QStringLiteral("timestamp(0)");
        case ColumnKind::Key:
            return QStringLiteral("text COLLATE \"C\"");
        case ColumnKind::Count:
            return QStringLiteral("integer");
        case ColumnKind::Text:
            break;
    }
    return QStringLiteral("text COLLATE quillon_nocase");
}

// One side of a change as the file writes it: a JSON object of every column's text, in the
// file's order of keys and without blanks, the password only as `password`.
QString RowJson(const QString& table, const char* row, const char* password) {
    auto columns = DeclaredColumns(table);
    std::sort(columns.begin(), columns.end());
    QStringList parts;
    for (const auto& [column, kind] : columns) {
        const QString value = QStringLiteral("%1.%2").arg(QLatin1String(row), column);
        QString text;
        if (column == QLatin1String(kPasswordColumn))
            text = QStringLiteral("'\"%1\"'").arg(QString::fromUtf8(password));
        else if (kind == ColumnKind::Date)
            text = QStringLiteral("coalesce(to_json(to_char(%1, 'YYYY-MM-DD'))::text, 'null')")
                       .arg(value);
        else if (kind == ColumnKind::DateTime)
            text = QStringLiteral(
                       "coalesce(to_json(to_char(%1, 'YYYY-MM-DD HH24:MI:SS'))::text, 'null')")
                       .arg(value);
        else
            text = QStringLiteral("coalesce(to_json(%1::text)::text, 'null')").arg(value);
        parts << QStringLiteral("'%1\"%2\":' || %3")
                     .arg(parts.isEmpty() ? QStringLiteral("{") : QStringLiteral(","), column,
                          text);
    }
    return parts.join(QStringLiteral(" || ")) + QStringLiteral(" || '}'");
}

// The function and the trigger of one table: the row's key, its student and both forms of
// it go to the record function.
QStringList HistoryTriggerStatements(const HistoryKey& shape, const QString& function,
                                     const QString& trigger) {
    const QString table = QLatin1String(shape.table);
    const auto columns = DeclaredColumns(table);
    const auto key = [&](const char* row) {
        QString text = QStringLiteral("coalesce(%1.%2::text, '')")
                           .arg(QLatin1String(row), columns.value(0).first);
        if (shape.keyColumns == 2)
            text += QStringLiteral(" || '/' || coalesce(%1.%2::text, '')")
                        .arg(QLatin1String(row), columns.value(1).first);
        return text;
    };
    const auto student = [&](const char* row) {
        return shape.student < 0 ? QStringLiteral("NULL")
                                 : QStringLiteral("%1.%2::text")
                                       .arg(QLatin1String(row), columns.value(shape.student).first);
    };
    return {
        QStringLiteral(
            "CREATE OR REPLACE FUNCTION %9() RETURNS trigger LANGUAGE plpgsql "
            "AS $$ BEGIN IF TG_OP = 'INSERT' THEN PERFORM quillon_history_record('%1', true, "
            "%2, %3, %4, %5); ELSE PERFORM quillon_history_record('%1', false, %6, %7, %8, "
            "NULL); END IF; RETURN NULL; END $$")
            .arg(table, key("NEW"), student("NEW"), RowJson(table, "NEW", kPasswordHidden),
                 RowJson(table, "NEW", kPasswordChanged), key("OLD"), student("OLD"),
                 RowJson(table, "OLD", kPasswordHidden), function),
        QStringLiteral("CREATE OR REPLACE TRIGGER %2 AFTER INSERT OR DELETE ON %1 FOR "
                       "EACH ROW EXECUTE FUNCTION %3()")
            .arg(table, trigger, function),
    };
}

QStringList HistoryTriggerStatements(const HistoryKey& shape) {
    const QString table = QLatin1String(shape.table);
    return HistoryTriggerStatements(shape, QStringLiteral("quillon_history_") + table,
                                    table + QStringLiteral("_history"));
}

// --- a connection of its own ---

// A copy of a whole school or the making of its schema is one long job, run by hand: the
// desks' statement timeout is not for it.
OwnServerConnection OpenForLongJob(const QString& server, QString& error) {
    OwnServerConnection conn(OpenServer({server, DatabasePassword()}, error));
    if (conn && !ExecOnServer(conn.get(), {QStringLiteral("SET statement_timeout = 0")}, error))
        conn.reset();
    return conn;
}

qint64 ServerCount(pg_conn* conn, const QString& table, QString& error) {
    ServerResult result = RunOnServer(conn, "select count(*) from " + table.toUtf8(), {}, error);
    return result ? QByteArray(PQgetvalue(result.get(), 0, 0)).toLongLong() : -1;
}

bool HasSchema(pg_conn* conn, QString& error) {
    ServerResult result =
        RunOnServer(conn, "select to_regclass('user_form') is not null", {}, error);
    return result && PQgetvalue(result.get(), 0, 0)[0] == 't';
}

// A role's name as the server reads it in a statement.
QString Identifier(pg_conn* conn, const QString& name) {
    const QByteArray bytes = name.toUtf8();
    char* quoted = PQescapeIdentifier(conn, bytes.constData(), bytes.size());
    const QString text = quoted ? QString::fromUtf8(quoted) : QString();
    PQfreemem(quoted);
    return text;
}

// Inside the transaction that makes or fills the tables: what is made from here on is the
// owner's.
bool BecomeOwner(pg_conn* conn, const QString& owner, QString& error) {
    if (owner.isEmpty()) return true;
    const QString role = Identifier(conn, owner);
    return !role.isEmpty() && ExecOnServer(conn, {QStringLiteral("SET LOCAL ROLE ") + role}, error);
}

// The desks' role gets what the windows use and no more, once the owner holds the tables.
bool GrantDesks(pg_conn* conn, const QString& desks, QString& error) {
    if (desks.isEmpty()) return true;
    ServerResult found =
        RunOnServer(conn,
                    "select rolsuper or pg_has_role(rolname, current_user, 'MEMBER') from pg_roles "
                    "where rolname = $1",
                    ServerTexts({desks}), error);
    if (!found) return false;
    if (PQntuples(found.get()) != 1) {
        error = QString::fromUtf8(kNoSuchRole).arg(desks);
        return false;
    }
    if (PQgetvalue(found.get(), 0, 0)[0] == 't') {
        error = QString::fromUtf8(kDesksOwn).arg(desks);
        return false;
    }
    const QString role = Identifier(conn, desks);
    // The eight tables and the find's keys of the register, which the desks write beside it.
    QStringList records{QLatin1String(kFindTable)};
    for (const TableShape& table : Tables()) records << QLatin1String(table.name);
    return !role.isEmpty() &&
           ExecOnServer(
               conn,
               {QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON %1 TO %2")
                    .arg(records.join(QStringLiteral(", ")), role),
                QStringLiteral("GRANT SELECT, INSERT, DELETE ON %1 TO %2")
                    .arg(QLatin1String(kTallyTable), role),
                QStringLiteral("GRANT SELECT ON %1 TO %2").arg(QLatin1String(kHistoryTable), role),
                QStringLiteral("GRANT SELECT, INSERT, DELETE ON %1 TO %2")
                    .arg(QLatin1String(kRolesTable), role),
                QStringLiteral("GRANT SELECT, INSERT ON %1 TO %2")
                    .arg(QLatin1String(kSignInTable), role),
                QStringLiteral("GRANT EXECUTE ON FUNCTION %1 TO %2")
                    .arg(QLatin1String(kNoteSignature), role)},
               error);
}

// --- the file's side ---

sqlite3* OpenSchoolFile(const QString& file, QString& error) {
    if (!QFileInfo::exists(file)) {
        error = QStringLiteral("没有数据库文件 %1").arg(file);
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

bool CopyTableToServer(sqlite3* db, pg_conn* server, const TableShape& table, QString& error,
                       const QByteArray& order = {}) {
    const QByteArray columns = table.columns.join(QLatin1Char(',')).toUtf8();
    PreparedStatement read;
    if (!read.Prepare(db, "select " + columns + " from " + QByteArray(table.name) + order, error))
        return false;
    const QByteArray copy = "COPY " + QByteArray(table.name) + " (" + columns + ") FROM STDIN";
    ServerResult start(PQexec(server, copy.constData()));
    if (PQresultStatus(start.get()) != PGRES_COPY_IN) {
        if (ServerSucceeded(server, start.get(), error))
            error = QStringLiteral("数据库服务器没有接收 %1 的记录").arg(QLatin1String(table.name));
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
            if (PQputCopyData(server, batch.constData(), static_cast<int>(batch.size())) != 1)
                break;
            batch.clear();
        }
    }
    const bool readAll = rc == SQLITE_DONE;
    if (!readAll) error = QString::fromUtf8(sqlite3_errmsg(db));
    if (readAll && !batch.isEmpty())
        PQputCopyData(server, batch.constData(), static_cast<int>(batch.size()));
    PQputCopyEnd(server, readAll ? nullptr : "the file could not be read");
    bool ok = readAll;
    while (PGresult* result = PQgetResult(server)) {
        QString copyError;
        if (!ServerSucceeded(server, result, copyError)) {
            if (ok) error = QStringLiteral("%1: %2").arg(QLatin1String(table.name), copyError);
            ok = false;
        }
        PQclear(result);
    }
    return ok;
}

// One row as one text, alike on both engines: each column's length and text (or "-" for
// null), dates in their yyyy-mm-dd form.
QString RowLine(const QString& table, bool onServer) {
    QStringList parts;
    for (const auto& [column, kind] : DeclaredColumns(table)) {
        QString text = column;
        if (onServer && kind == ColumnKind::Date)
            text = QStringLiteral("to_char(%1, 'YYYY-MM-DD')").arg(column);
        else if (onServer && kind == ColumnKind::DateTime)
            text = QStringLiteral("to_char(%1, 'YYYY-MM-DD HH24:MI:SS')").arg(column);
        else if (onServer)
            text = column + QStringLiteral("::text");
        parts << QStringLiteral("coalesce(length(%1) || ':' || %1, '-')").arg(text);
    }
    return parts.join(QStringLiteral(" || "));
}

// The digest of a table's rows in any order, so that neither side sorts them: each row's MD5
// read as two 64-bit numbers (its first and last eight bytes, most significant first), and
// the sums of each over every row, modulo 2^64, in decimal. A row lost, added, doubled or
// changed in any byte changes both sums but by a chance of one in 2^128.
QByteArray FileDigest(sqlite3* db, const QString& table, QString& error) {
    PreparedStatement stmt;
    const QString sql = QStringLiteral("select %1 from %2").arg(RowLine(table, false), table);
    if (!stmt.Prepare(db, sql.toUtf8(), error)) return {};
    quint64 sums[2] = {0, 0};
    int rc;
    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
        const QByteArrayView line(reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), 0)),
                                  sqlite3_column_bytes(stmt.get(), 0));
        const QByteArray hash = QCryptographicHash::hash(line, QCryptographicHash::Md5);
        for (int half = 0; half < 2; ++half)
            sums[half] += qFromBigEndian<quint64>(hash.constData() + 8 * half);
    }
    if (rc != SQLITE_DONE) {
        error = QString::fromUtf8(sqlite3_errmsg(db));
        return {};
    }
    return QByteArray::number(sums[0]) + ' ' + QByteArray::number(sums[1]);
}

// The server's count and digest of a table's rows (FileDigest's), in one statement: a half of
// the MD5 read as a signed 64-bit number, summed exactly and brought into [0, 2^64).
QByteArray ServerDigestStatement(const QString& table) {
    const auto half = [](int from) {
        return QStringLiteral(
                   "coalesce(mod(mod(sum(('x' || substr(h, %1, 16))::bit(64)::bigint), "
                   "18446744073709551616) + 18446744073709551616, 18446744073709551616), 0)")
            .arg(from);
    };
    return QStringLiteral(
               "select count(*), %1 || ' ' || %2 from (select md5(%3) as h from %4) as "
               "quillon_rows")
        .arg(half(1), half(17), RowLine(table, true), table)
        .toUtf8();
}

// Both sides compared table by table before the copy is kept: the counts, then every row's
// every column. A text the server could not keep as it was (a date it reads otherwise, a
// column made by hand with another type) refuses the whole copy. Keys cannot merge on the
// way: the server compares texts as the file does (ServerStatement). The server works out
// its side of each table while the file works out its own.
bool ContentsAgree(sqlite3* db, pg_conn* server, const QList<TableShape>& tables, QString& counts,
                   QString& error) {
    QStringList lines;
    for (const TableShape& table : tables) {
        const QString name = QLatin1String(table.name);
        if (!PQsendQuery(server, ServerDigestStatement(name).constData())) {
            error = Failure(FailureKind::Unreachable, QString::fromUtf8(PQerrorMessage(server)))
                        .Description();
            return false;
        }
        const qint64 onFile = FileCount(db, name, error);
        const QByteArray fileDigest = onFile < 0 ? QByteArray() : FileDigest(db, name, error);
        ServerResult asked;
        while (PGresult* result = PQgetResult(server)) {
            if (!asked)
                asked.reset(result);
            else
                PQclear(result);
        }
        QString serverError;
        if (!ServerSucceeded(server, asked.get(), serverError) && error.isEmpty())
            error = serverError;
        if (!error.isEmpty() || fileDigest.isEmpty()) return false;
        const qint64 onServer = QByteArray(PQgetvalue(asked.get(), 0, 0)).toLongLong();
        if (onFile != onServer) {
            error = QString::fromUtf8(kCountsDiffer).arg(name).arg(onFile).arg(onServer);
            return false;
        }
        if (fileDigest != QByteArray(PQgetvalue(asked.get(), 0, 1))) {
            error = QString::fromUtf8(kContentsDiffer).arg(name);
            return false;
        }
        // The counts told are the records'; the roles and the sign-in log are compared and go
        // without a line.
        if (ShapeOf(name) != &RolesShape() && name != QLatin1String(kSignInTable))
            lines << QStringLiteral("%1 %2").arg(name).arg(onFile);
    }
    counts = lines.join(QLatin1Char('\n'));
    return true;
}

// The tables a copy carries: the eight and, where the side read holds them, the operators'
// roles and the sign-in log with them (a school made before the roles has none to carry, and
// every account is an administrator; one made before the log has no attempts).
struct OwnCarried {
    bool roles = false;
    bool signIns = false;
};
QList<TableShape> CopiedTables(const OwnCarried& own) {
    QList<TableShape> tables = Tables();
    if (own.roles) tables << RolesShape();
    if (own.signIns) tables << *ShapeOf(QLatin1String(kSignInTable));
    return tables;
}

bool FileHoldsTable(sqlite3* db, const QString& name, QString& error) {
    PreparedStatement stmt;
    return stmt.Prepare(db,
                        "select 1 from main.sqlite_master where type = 'table' and name = ? "
                        "collate nocase",
                        error) &&
           stmt.BindTexts({name}, error) && sqlite3_step(stmt.get()) == SQLITE_ROW;
}

OwnCarried FileCarries(sqlite3* db, QString& error) {
    return {FileHoldsTable(db, QLatin1String(kRolesTable), error),
            FileHoldsTable(db, QLatin1String(kSignInTable), error)};
}

OwnCarried ServerCarries(pg_conn* server, QString& error) {
    ServerResult result = RunOnServer(server,
                                      "select to_regclass('role_form') is not null, "
                                      "to_regclass('signin_form') is not null",
                                      {}, error);
    if (!result) return {};
    return {PQgetvalue(result.get(), 0, 0)[0] == 't', PQgetvalue(result.get(), 0, 1)[0] == 't'};
}

// The attempts a server's log held before a copy into it (made at the first account
// CreateServerDatabase gave it) stand aside while the file's log is copied in and compared row
// by row, and come back after it, numbered after the file's: no attempt is lost, and the window
// orders them by their times.
constexpr auto kSignInsAside =
    "CREATE TEMP TABLE quillon_signins_before ON COMMIT DROP AS SELECT * FROM signin_Form";
constexpr auto kSignInsEmptied = "DELETE FROM signin_Form";
constexpr auto kSignInsBack =
    "INSERT INTO signin_Form (signin_No, signin_Time, signin_User, signin_Outcome, signin_Desk, "
    "signin_Role) SELECT signin_No + (SELECT coalesce(max(signin_No), 0) FROM signin_Form), "
    "signin_Time, signin_User, signin_Outcome, signin_Desk, signin_Role FROM "
    "quillon_signins_before";

bool CopyTableToFile(pg_conn* server, sqlite3* db, const TableShape& table, QString& error,
                     const QByteArray& order = {}) {
    const QByteArray columns = table.columns.join(QLatin1Char(',')).toUtf8();
    ServerResult rows =
        RunOnServer(server, "select " + columns + " from " + table.name + order, {}, error);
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

// The schema as a copy into an empty database makes it: everything but the indexes, which
// come once the rows are in (`later`), each from one sort of its table's rows instead of a
// million inserts into it.
QStringList SchemaBeforeRows(QStringList& later) {
    QStringList first;
    for (const QString& statement : ServerSchemaStatements())
        (statement.startsWith(QLatin1String("CREATE INDEX")) ? later : first) << statement;
    return first;
}

// The find's keys of the students copied: the file's own, when the file keeps them, and for
// any student still waiting for them the keys written on the server (FillServerFindKeys). The
// server's trigger, which would mark every student copied as waiting, stands still
// meanwhile.
constexpr auto kFindTrigger = "student_Form_find";

bool CopyFindKeys(sqlite3* db, pg_conn* server, QString& error) {
    PreparedStatement stands;
    if (!stands.Prepare(db, "select count(*) from sqlite_master where type = 'table' and name = ?",
                        error) ||
        !stands.BindTexts({QLatin1String(kFindTable)}, error))
        return false;
    if (sqlite3_step(stands.get()) != SQLITE_ROW) {
        error = QString::fromUtf8(sqlite3_errmsg(db));
        return false;
    }
    const TableShape* find = ShapeOf(QLatin1String(kFindTable));
    if (sqlite3_column_int(stands.get(), 0) > 0 && find)
        return CopyTableToServer(db, server, *find, error);
    return ExecOnServer(server,
                        {QStringLiteral("INSERT INTO %1 (find_Stu) SELECT DISTINCT student_NO "
                                        "FROM student_Form")
                             .arg(QLatin1String(kFindTable))},
                        error);
}

// The history goes with the records, in the order it was written; each side numbers the
// changes anew after those it holds.
const TableShape& HistoryShape() {
    static const TableShape shape{kHistoryTable,
                                  {QStringLiteral("history_Time"), QStringLiteral("history_User"),
                                   QStringLiteral("history_Table"), QStringLiteral("history_Key"),
                                   QStringLiteral("history_Stu"), QStringLiteral("history_Old"),
                                   QStringLiteral("history_New"), QStringLiteral("history_Change")},
                                  {}};
    return shape;
}
constexpr auto kHistoryOrder = " order by history_No";

// The rows copied are no changes: the server's history triggers stand still meanwhile, inside
// the copy's transaction, so that no other desk's change goes unwritten.
QStringList ServerHistoryTriggers(const char* state) {
    QStringList statements;
    for (const HistoryKey& shape : kHistoryKeys)
        statements << QStringLiteral("ALTER TABLE %1 %2 TRIGGER %1_history")
                          .arg(QLatin1String(shape.table), QLatin1String(state));
    return statements << QStringLiteral("ALTER TABLE %1 %2 TRIGGER %3")
                             .arg(QLatin1String(kRolesHistoryKey.table), QLatin1String(state),
                                  QLatin1String(kRolesChangedTrigger));
}

QString FindTrigger(const char* state) {
    return QStringLiteral("ALTER TABLE student_Form %1 TRIGGER %2")
        .arg(QLatin1String(state), QLatin1String(kFindTrigger));
}

// The history counted on both sides after a copy: it was appended to what the target held.
bool HistoryCopied(sqlite3* db, pg_conn* server, qint64 fileBefore, qint64 serverBefore,
                   QString& counts, QString& error) {
    const qint64 onFile = FileCount(db, QLatin1String(kHistoryTable), error) - fileBefore;
    const qint64 onServer = ServerCount(server, QLatin1String(kHistoryTable), error) - serverBefore;
    if (!error.isEmpty()) return false;
    if (onFile != onServer) {
        error = QString::fromUtf8(kCountsDiffer)
                    .arg(QLatin1String(kHistoryTable))
                    .arg(onFile)
                    .arg(onServer);
        return false;
    }
    counts += QStringLiteral("\n%1 %2").arg(QLatin1String(kHistoryTable)).arg(onFile);
    return true;
}

// A school made on the server by CreateServerDatabase and never used for records (its first
// account alone, the history of that account alone) makes way for the school a copy brings,
// accounts included: so that the tables can be made with their owner first and the school
// copied into them. Anything else stays, and the copy refuses it. The history triggers stand
// still meanwhile; `account` names the account removed.
bool TakeFirstAccountAway(pg_conn* server, QString& account, QString& error) {
    ServerResult found =
        RunOnServer(server,
                    "select min(user_ID), count(*), (select count(*) from history_Form where "
                    "history_Table <> 'user_Form') from user_Form",
                    {}, error);
    if (!found) return false;
    if (QByteArray(PQgetvalue(found.get(), 0, 1)) != "1" ||
        QByteArray(PQgetvalue(found.get(), 0, 2)) != "0")
        return true;
    for (const TableShape& table : Tables()) {
        const QString name = QLatin1String(table.name);
        if (name != QLatin1String("user_Form") && ServerCount(server, name, error) != 0)
            return true;
    }
    if (!error.isEmpty() || !ExecOnServer(server,
                                          {QStringLiteral("delete from user_Form"),
                                           QStringLiteral("delete from history_Form")},
                                          error))
        return false;
    account = QString::fromUtf8(PQgetvalue(found.get(), 0, 0));
    return true;
}

void RemoveFileAndCompanions(const QString& file) {
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
        QFile::remove(file + QLatin1String(suffix));
}

}  // namespace

QStringList ServerHistoryStatements() {
    QStringList statements{QString::fromLatin1(kHistoryTableStatement),
                           QString::fromLatin1(kHashColumnStatement)};
    // The file's indexes of the history read the same on the server.
    statements << HistoryIndexStatements();
    statements << QString::fromLatin1(kRecordFunction) << QString::fromLatin1(kNoteFunction);
    QStringList functions{QStringLiteral("'%1'").arg(QLatin1String(kRecordSignature)),
                          QStringLiteral("'%1'").arg(QLatin1String(kNoteSignature))};
    for (const HistoryKey& shape : kHistoryKeys) {
        statements << HistoryTriggerStatements(shape);
        functions << QStringLiteral("'quillon_history_%1()'").arg(QLatin1String(shape.table));
    }
    statements << QString::fromLatin1(kOwnersRights).arg(functions.join(QStringLiteral(", ")))
               << QStringLiteral("REVOKE EXECUTE ON FUNCTION %1, %2 FROM PUBLIC")
                      .arg(QLatin1String(kRecordSignature), QLatin1String(kNoteSignature))
               << QStringLiteral("ALTER FUNCTION %1 %2")
                      .arg(QLatin1String(kRecordSignature), QLatin1String(kRecordPlans));
    return statements;
}

namespace {

// Runs `statements` in a transaction of their own under the upgrade lock, unless `done` (a
// reading statement of one boolean) finds them run, before the wait or after it: another
// desk may have run them while this one waited for the lock.
// The statements of one of the program's own tables (find.h, signins.h), the table first.
QStringList WithTable(const char* table, const QStringList& statements) {
    return QStringList{ServerTableStatement(QLatin1String(table))} + statements;
}

bool UpgradeOnce(pg_conn* conn, const QByteArray& done, const QStringList& statements,
                 QString& error) {
    const auto stands = [&] {
        ServerResult result = RunOnServer(conn, done, {}, error);
        return result && PQntuples(result.get()) == 1 && PQgetvalue(result.get(), 0, 0)[0] == 't';
    };
    if (stands()) return true;
    bool ok = error.isEmpty() &&
              ExecOnServer(conn, {QStringLiteral("BEGIN"), QLatin1String(kUpgradeLock)}, error);
    if (ok && !stands()) ok = error.isEmpty() && ExecOnServer(conn, statements, error);
    if (ok) return ExecOnServer(conn, {QStringLiteral("COMMIT")}, error);
    if (PQtransactionStatus(conn) != PQTRANS_IDLE) PQclear(PQexec(conn, "ROLLBACK"));
    return false;
}

}  // namespace

bool UpgradeServerToHistory(pg_conn* conn, QString& error) {
    // The note's function came after the history, the record function's plans after both.
    return UpgradeOnce(conn,
                       QByteArray("select to_regclass('history_form') is not null and "
                                  "to_regproc('quillon_history_note') is not null and ") +
                           kRecordPlanned,
                       ServerHistoryStatements(), error);
}

bool UpgradeServerTally(pg_conn* conn) {
    QStringList functions;
    for (const char* function : kTallyFunctions) functions << QString::fromLatin1(function);
    QString error;
    return UpgradeOnce(conn,
                       "select count(*) > 0 from pg_proc where proname = 'quillon_tally_note'",
                       functions, error);
}

QStringList ServerRolesStatements() {
    QStringList statements =
        QStringList{ServerTableStatement(QLatin1String(kRolesTable))} + RolesIndexStatements();
    statements << QStringList{
        QString::fromUtf8(kRolesGuard).arg(QLatin1String(kOwnerActs)),
        QString::fromUtf8(kRolesRemain)
            .arg(QLatin1String(kOwnerActs), QString::fromUtf8(kAdministratorExists)),
        QString::fromLatin1(kRolesFixedPath)};
    for (const char* trigger : kRolesTriggers) statements << QString::fromLatin1(trigger);
    statements << HistoryTriggerStatements(kRolesHistoryKey, QLatin1String(kRolesChangedFunction),
                                           QLatin1String(kRolesChangedTrigger))
               << QString::fromLatin1(kOwnersRights)
                      .arg(QStringLiteral("'%1()'").arg(QLatin1String(kRolesChangedFunction)));
    return statements << QString::fromLatin1(kRolesReadable);
}

bool UpgradeServerToRoles(pg_conn* conn, QString& error) {
    // The guard came after the table, the roles' changes in the history after the guard.
    return UpgradeOnce(conn,
                       "select to_regclass('role_form') is not null and "
                       "to_regproc('quillon_roles_guard') is not null and "
                       "to_regproc('quillon_roles_changed') is not null and "
                       "to_regclass('role_form_role_user') is not null",
                       ServerRolesStatements(), error);
}

bool UpgradeServerToSignIns(pg_conn* conn, QString& error) {
    return UpgradeOnce(conn, "select to_regclass('signin_form') is not null",
                       WithTable(kSignInTable, ServerSignInStatements()), error);
}

bool UpgradeServerToFind(pg_conn* conn, QString& error) {
    return UpgradeOnce(conn, "select to_regclass('find_form') is not null",
                       WithTable(kFindTable, ServerFindStatements()) +
                           QStringList{QStringLiteral("INSERT INTO find_Form (find_Stu) SELECT "
                                                      "DISTINCT student_NO FROM student_Form")},
                       error);
}

bool PruneServerHistory(const QString& connectionText, const QString& day, qint64& removed,
                        QString& error) {
    std::shared_ptr<ServerConnection> server = ServerConnection::Take(connectionText, error);
    if (!server) return false;
    ServerResult result =
        server->Exec(QByteArrayLiteral("delete from history_Form where history_Time < $1"),
                     ServerTexts({day}), error);
    if (!result) return false;
    removed = QByteArray(PQcmdTuples(result.get())).toLongLong();
    return true;
}

QString ServerTableStatement(const QString& name) {
    const TableShape* table = ShapeOf(name);
    if (!table) return {};
    QStringList columns;
    for (const auto& [column, kind] : DeclaredColumns(name))
        columns << column + u' ' + ServerType(kind);
    return QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (%2)")
        .arg(QLatin1String(table->name), columns.join(QStringLiteral(", ")));
}

QStringList ServerSchemaStatements() {
    QStringList statements{QString::fromLatin1(kCollation)};
    // The tables, columns, indexes and tallied tables are the file's (schema.h); only the
    // types, the tally's triggers and the history are the server's own.
    for (const TableShape& table : Tables())
        statements << ServerTableStatement(QLatin1String(table.name))
                          .replace(QStringLiteral(" IF NOT EXISTS"), QString());
    statements << QStringLiteral("CREATE TABLE %1 (table_Name %2, row_Count integer)")
                      .arg(QLatin1String(kTallyTable), ServerType(ColumnKind::Text));
    for (const IndexShape& index : Indexes())
        statements << QStringLiteral("CREATE INDEX %1 ON %2 (%3)")
                          .arg(index.Name(), QLatin1String(index.table),
                               QLatin1String(index.column));
    for (const char* function : kTallyFunctions) statements << QString::fromLatin1(function);
    for (const QString& table : TalliedTables()) {
        statements << QStringLiteral("INSERT INTO %1 VALUES ('%2', 0)")
                          .arg(QLatin1String(kTallyTable), table);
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
    return statements + ServerRolesStatements() + ServerHistoryStatements() +
           WithTable(kFindTable, ServerFindStatements()) +
           WithTable(kSignInTable, ServerSignInStatements());
}

const QSet<QString>& ServerFoldedColumns() {
    static const QSet<QString> columns = [] {
        QSet<QString> names{QStringLiteral("table_name")};
        for (const TableShape& table : Tables())
            for (const auto& [column, kind] : DeclaredColumns(QLatin1String(table.name)))
                if (kind == ColumnKind::Text) names.insert(column.toLower());
        for (const char* column : kHistoryFolded)
            names.insert(QString::fromLatin1(column).toLower());
        return names;
    }();
    return columns;
}

bool CreateServerDatabase(const QString& serverText, const ServerRoles& roles,
                          const QString& userId, const QString& passwordHash, QString& error) {
    const OwnServerConnection own = OpenForLongJob(serverText, error);
    pg_conn* server = own.get();
    if (!server || !ExecOnServer(server, {QStringLiteral("BEGIN")}, error) ||
        !BecomeOwner(server, roles.owner, error))
        return false;
    if (HasSchema(server, error)) {
        error = QString::fromUtf8(kHasSchema);
        return false;
    }
    if (!error.isEmpty() || !ExecOnServer(server, ServerSchemaStatements(), error) ||
        !GrantDesks(server, roles.desks, error))
        return false;
    const QString now = QDateTime::currentDateTime().toString(base::Text(kDateTimeFormat));
    if (!RunOnServer(server,
                     "insert into user_Form (user_ID, user_PWD, user_Date) values ($1, $2, $3)",
                     ServerTexts({userId, passwordHash, now}), error))
        return false;
    return ExecOnServer(server, {QStringLiteral("COMMIT")}, error);
}

bool CopyFileToServer(const QString& file, const QString& serverText, const ServerRoles& roles,
                      QString& counts, QString& error) {
    sqlite3* db = OpenSchoolFile(file, error);
    if (!db) return false;
    const OwnServerConnection own = OpenForLongJob(serverText, error);
    pg_conn* server = own.get();
    // The file's own transaction gives one consistent state to read.
    // The administrators' check runs at each statement, not at the commit: the history's
    // triggers are altered after the first account is taken away, which no check pending
    // allows (the copy is the owner's and passes it).
    bool ok = server && ExecAll(db, {QStringLiteral("BEGIN")}, error) &&
              ExecOnServer(server,
                           {QStringLiteral("BEGIN ISOLATION LEVEL SERIALIZABLE"),
                            QStringLiteral("SET CONSTRAINTS ALL IMMEDIATE")},
                           error) &&
              BecomeOwner(server, roles.owner, error);
    QStringList indexes;
    if (ok) {
        const bool hasSchema = HasSchema(server, error);
        ok = error.isEmpty() &&
             (hasSchema || ExecOnServer(server, SchemaBeforeRows(indexes), error)) &&
             // The indexes' sorts of a whole table in memory, where the server's default would
             // spill them to disk.
             ExecOnServer(server, {QStringLiteral("SET LOCAL maintenance_work_mem = '256MB'")},
                          error);
        // A database made before the history gets it first.
        ok =
            ok && (!hasSchema ||
                   ExecOnServer(
                       server,
                       QStringList{QString::fromLatin1(kUpgradeLock)} + ServerHistoryStatements() +
                           WithTable(kFindTable, ServerFindStatements()) + ServerRolesStatements() +
                           WithTable(kSignInTable, ServerSignInStatements()),
                       error));
        ok = ok && GrantDesks(server, roles.desks, error) &&
             ExecOnServer(server, ServerHistoryTriggers("DISABLE"), error) &&
             ExecOnServer(server, {FindTrigger("DISABLE")}, error);
    }
    QString firstAccount;
    ok = ok && TakeFirstAccountAway(server, firstAccount, error);
    const OwnCarried carried = ok ? FileCarries(db, error) : OwnCarried{};
    ok = ok && error.isEmpty() &&
         (!carried.signIns ||
          ExecOnServer(server, {QLatin1String(kSignInsAside), QLatin1String(kSignInsEmptied)},
                       error));
    const QList<TableShape> tables = CopiedTables(carried);
    for (const TableShape& table : tables) {
        if (!ok) break;
        const qint64 already = ServerCount(server, QLatin1String(table.name), error);
        if (already != 0) {
            if (already > 0) error = QString::fromUtf8(kNotEmpty).arg(QLatin1String(table.name));
            ok = false;
            break;
        }
        ok = CopyTableToServer(db, server, table, error);
    }
    const qint64 historyBefore = ok ? ServerCount(server, QLatin1String(kHistoryTable), error) : -1;
    ok = ok && historyBefore >= 0 &&
         CopyTableToServer(db, server, HistoryShape(), error, kHistoryOrder) &&
         CopyFindKeys(db, server, error) && ExecOnServer(server, indexes, error) &&
         ExecOnServer(server, ServerHistoryTriggers("ENABLE"), error) &&
         ExecOnServer(server, {FindTrigger("ENABLE")}, error) &&
         FillServerFindKeys(server, error) && ContentsAgree(db, server, tables, counts, error) &&
         HistoryCopied(db, server, 0, historyBefore, counts, error) &&
         (!carried.signIns || ExecOnServer(server, {QLatin1String(kSignInsBack)}, error)) &&
         ExecOnServer(server, {QStringLiteral("COMMIT")}, error);
    if (ok && !firstAccount.isEmpty())
        counts += u'\n' + QString::fromUtf8(kFirstAccountReplaced).arg(firstAccount);
    QString ignored;
    ExecAll(db, {QStringLiteral("ROLLBACK")}, ignored);
    sqlite3_close_v2(db);
    return ok;
}

bool CopyServerToFile(const QString& serverText, const QString& file, QString& counts,
                      QString& error) {
    if (QFileInfo::exists(file)) {
        error = QStringLiteral("%1 已经存在，保持原样").arg(file);
        return false;
    }
    const OwnServerConnection own = OpenForLongJob(serverText, error);
    pg_conn* server = own.get();
    if (!server ||
        !ExecOnServer(server, {QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY")},
                      error))
        return false;
    // The copy is made and filled under a working name beside the file, and takes the file's
    // name only when it is complete and checked: a copy stopped half-way leaves no empty
    // school that would pass for the records (and block the next copy).
    const QString folder = QFileInfo(file).absolutePath();
    if (!MakeFolder(folder, error)) return false;
    const base::FolderLock lock(folder);
    const QString staged = file + QLatin1String(kCopyingSuffix);
    RemoveFileAndCompanions(staged);
    // A file made as for a new school; its first account goes, the server's accounts come.
    if (!CreateDatabase(staged, QStringLiteral("copy"), QString(), DatabasePassword(), error))
        return false;
    sqlite3* db = OpenSchoolFile(staged, error);
    // The new file's own first change (its first account) goes with that account.
    const auto copy = [&] {
        if (!SuspendHistory(db, error) || !ExecAll(db,
                                                   {QStringLiteral("delete from user_Form"),
                                                    QStringLiteral("delete from history_Form")},
                                                   error))
            return false;
        const OwnCarried carried = ServerCarries(server, error);
        if (!error.isEmpty()) return false;
        const QList<TableShape> tables = CopiedTables(carried);
        for (const TableShape& table : tables)
            if (!CopyTableToFile(server, db, table, error)) return false;
        // The server's history has no chain; the file's starts here.
        return CopyTableToFile(server, db, HistoryShape(), error, kHistoryOrder) &&
               ChainHistoryFrom(db, 0, error) && ResumeHistory(db, error) &&
               ContentsAgree(db, server, tables, counts, error) &&
               HistoryCopied(db, server, 0, 0, counts, error);
    };
    bool ok = db && InFileTransaction(db, "BEGIN IMMEDIATE", copy, error) &&
              ExecAll(db, {QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")}, error);
    if (db) sqlite3_close_v2(db);
    if (ok) {
        const BackupResult checked = CheckDatabaseFile(staged, DatabasePassword());
        if (!checked.ok()) {
            error = QStringLiteral("复制出的文件没有通过数据库文件的检查（%1），没有保留")
                        .arg(checked.detail.isEmpty() ? checked.table : checked.detail);
            ok = false;
        }
    }
    ok = ok && PutInPlace(staged, file, error);
    if (!ok) RemoveFileAndCompanions(staged);
    return ok;
}

}  // namespace data
