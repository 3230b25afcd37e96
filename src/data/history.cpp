#include "data/history.h"

#include <sqlite3.h>

#include <QDate>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QSet>

#include "base/text.h"
#include "data/connection.h"
#include "data/dates.h"
#include "data/detail.h"
#include "data/schema.h"

namespace data {

namespace {

// What the triggers call: the operator's name and the transaction's own number.
constexpr auto kOperatorFunction = "quillon_operator";
constexpr auto kChangeFunction = "quillon_change";
constexpr auto kNow = "strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime')";
constexpr auto kPasswordColumn = "user_PWD";

// How each of the eight tables names a row and the student it belongs to; %1 is the row (OLD
// or NEW). A class's course has no key column of its own: the pair is its key.
struct HistoryShape {
    const char* table;
    const char* key;
    const char* student;
};
constexpr HistoryShape kShapes[] = {
    {"user_Form", "%1.user_ID", nullptr},
    {"class_Form", "%1.class_NO", nullptr},
    {"student_Form", "%1.student_NO", "%1.student_NO"},
    {"course_Form", "%1.course_Name", nullptr},
    {"class_Cour", "%1.class_NO || '/' || %1.course_Name", nullptr},
    {"score_Form", "%1.score_NO", "%1.score_Stu"},
    {"prize_Form", "%1.prize_Name", nullptr},
    {"prize_Stud", "%1.prize_No", "%1.prize_Stu"},
};

// The figures the planner goes by until an ANALYZE: a large school's history of five million
// changes, a few per key, a hundred per student, a handful per second.
struct IndexStatistic {
    const char* index;
    const char* rowsPerKey;
};
constexpr IndexStatistic kStatistics[] = {
    {"history_Form_key", "5000000 625000 3"},
    {"history_Form_history_Stu", "5000000 100"},
    {"history_Form_history_Time", "5000000 2"},
    {"history_Form_history_User", "5000000 500000"},
};

QString Table() { return QLatin1String(kHistoryTable); }

const QStringList& ColumnsOf(const QString& table) {
    static const QStringList none;
    for (const TableShape& shape : Tables())
        if (table.compare(QLatin1String(shape.name), Qt::CaseInsensitive) == 0)
            return shape.columns;
    return none;
}

// Every column of the row as one JSON object, the password replaced by what may be kept.
QString RowJson(const HistoryShape& shape, const char* row, const char* password) {
    QStringList parts;
    for (const QString& column : ColumnsOf(QLatin1String(shape.table))) {
        const QString value = column == QLatin1String(kPasswordColumn)
                                  ? QStringLiteral("'%1'").arg(QString::fromUtf8(password))
                                  : QStringLiteral("%1.%2").arg(QLatin1String(row), column);
        parts << QStringLiteral("'%1', %2").arg(column, value);
    }
    return QStringLiteral("json_object(%1)").arg(parts.join(QStringLiteral(", ")));
}

QString KeyOf(const HistoryShape& shape, const char* row) {
    return QStringLiteral("ifnull(%1, '')").arg(QLatin1String(shape.key).arg(QLatin1String(row)));
}

QString StudentOf(const HistoryShape& shape, const char* row) {
    return shape.student ? QLatin1String(shape.student).arg(QLatin1String(row))
                         : QStringLiteral("NULL");
}

QString TriggerName(const HistoryShape& shape, const char* event) {
    return QStringLiteral("%1_history_%2").arg(QLatin1String(shape.table), QLatin1String(event));
}

QString InsertColumns() {
    return QStringLiteral(
        "(history_Time, history_User, history_Table, history_Key, history_Stu, history_Old, "
        "history_New, history_Change)");
}

// A delete writes the old row. An append completes the delete of the same key in the same
// transaction (a modify: one change with both sides), or else writes a change of its own.
QStringList TriggerStatements() {
    QStringList statements;
    const QString now = QLatin1String(kNow);
    const QString who = QLatin1String(kOperatorFunction) + QStringLiteral("()");
    const QString change = QLatin1String(kChangeFunction) + QStringLiteral("()");
    for (const HistoryShape& shape : kShapes) {
        const QString table = QLatin1String(shape.table);
        statements << QStringLiteral(
                          "CREATE TRIGGER IF NOT EXISTS %1 AFTER DELETE ON %2 BEGIN "
                          "INSERT INTO %3 %4 VALUES (%5, %6, '%2', %7, %8, %9, NULL, %10); END")
                          .arg(TriggerName(shape, "delete"), table, Table(), InsertColumns(), now,
                               who, KeyOf(shape, "OLD"), StudentOf(shape, "OLD"),
                               RowJson(shape, "OLD", kPasswordHidden))
                          .arg(change);
        statements
            << QStringLiteral(
                   "CREATE TRIGGER IF NOT EXISTS %1 AFTER INSERT ON %2 BEGIN "
                   "UPDATE %3 SET history_New = %4 WHERE history_No = (SELECT max(history_No) FROM "
                   "%3 WHERE history_Table = '%2' AND history_Key = %5 AND "
                   "history_Change = %6 AND history_New IS NULL); "
                   "INSERT INTO %3 %7 SELECT %8, %9, '%2', %5, %10, NULL, %11, %6 "
                   "WHERE changes() = 0; END")
                   .arg(TriggerName(shape, "insert"), table, Table(),
                        RowJson(shape, "NEW", kPasswordChanged), KeyOf(shape, "NEW"), change,
                        InsertColumns(), now, who)
                   .arg(StudentOf(shape, "NEW"), RowJson(shape, "NEW", kPasswordHidden));
    }
    return statements;
}

QStringList TableStatements() {
    return {
        QStringLiteral(
            "CREATE TABLE IF NOT EXISTS %1 (history_No INTEGER PRIMARY KEY, history_Time TEXT, "
            "history_User TEXT "
            "COLLATE NOCASE, history_Table TEXT COLLATE NOCASE, history_Key TEXT "
            "COLLATE NOCASE, history_Stu TEXT COLLATE NOCASE, history_Old TEXT, "
            "history_New TEXT, history_Change INTEGER)")
            .arg(Table()),
        QStringLiteral("CREATE INDEX IF NOT EXISTS history_Form_key ON %1 (history_Table, "
                       "history_Key)")
            .arg(Table()),
        QStringLiteral("CREATE INDEX IF NOT EXISTS history_Form_history_Stu ON %1 (history_Stu)")
            .arg(Table()),
        QStringLiteral("CREATE INDEX IF NOT EXISTS history_Form_history_Time ON %1 (history_Time)")
            .arg(Table()),
        QStringLiteral("CREATE INDEX IF NOT EXISTS history_Form_history_User ON %1 (history_User)")
            .arg(Table()),
    };
}

QStringList StatisticsStatements() {
    QStringList statements{
        QStringLiteral("DELETE FROM sqlite_stat1 WHERE tbl = '%1'").arg(Table())};
    for (const IndexStatistic& s : kStatistics)
        statements << QStringLiteral("INSERT INTO sqlite_stat1 VALUES ('%1', '%2', '%3')")
                          .arg(Table(), QLatin1String(s.index), QLatin1String(s.rowsPerKey));
    return statements;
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

bool Exists(sqlite3* db, const char* type, const QString& name, QString& error) {
    PreparedStatement stmt;
    if (!stmt.Prepare(db, "select 1 from sqlite_master where type = ? and name = ?", error) ||
        !stmt.BindTexts({QLatin1String(type), name}, error))
        return false;
    return sqlite3_step(stmt.get()) == SQLITE_ROW;
}

// The number of the running transaction, drawn at its first change and forgotten when it
// ends, so that the two halves of a modify find each other and nothing else does.
struct ChangeNumber {
    sqlite3_int64 value = 0;
};

void OperatorName(sqlite3_context* context, int, sqlite3_value**) {
    const QByteArray name = CurrentOperator().toUtf8();
    sqlite3_result_text(context, name.constData(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
}

void ChangeOfTransaction(sqlite3_context* context, int, sqlite3_value**) {
    auto* number = static_cast<ChangeNumber*>(sqlite3_user_data(context));
    while (number->value == 0) sqlite3_randomness(sizeof number->value, &number->value);
    sqlite3_result_int64(context, number->value);
}

int ForgetOnCommit(void* number) {
    static_cast<ChangeNumber*>(number)->value = 0;
    return 0;  // never vetoes the commit
}

void ForgetOnRollback(void* number) { static_cast<ChangeNumber*>(number)->value = 0; }

void DestroyNumber(void* number) { delete static_cast<ChangeNumber*>(number); }

int RegisterOnOpen(sqlite3* db, const char**, const sqlite3_api_routines*) {
    RegisterHistoryFunctions(db);
    return SQLITE_OK;
}

// Every connection the process opens gets the functions, the data layer's own and the raw
// ones of the program's tools alike (the generator, the tests' fixtures).
const bool kEveryConnection =
    sqlite3_auto_extension(reinterpret_cast<void (*)()>(&RegisterOnOpen)) == SQLITE_OK;

QString Display(const QJsonValue& value) {
    if (value.isNull() || value.isUndefined()) return {};
    if (value.isString()) return value.toString();
    return value.toVariant().toString();
}

}  // namespace

QString& CurrentOperator() {
    static QString name;
    return name;
}

void RegisterHistoryFunctions(sqlite3* db) {
    Q_UNUSED(kEveryConnection);
    auto* number = new ChangeNumber;
    sqlite3_create_function_v2(db, kOperatorFunction, 0, SQLITE_UTF8 | SQLITE_INNOCUOUS, nullptr,
                               &OperatorName, nullptr, nullptr, nullptr);
    // The function owns the number: it goes when the connection closes.
    sqlite3_create_function_v2(db, kChangeFunction, 0, SQLITE_UTF8 | SQLITE_INNOCUOUS, number,
                               &ChangeOfTransaction, nullptr, nullptr, &DestroyNumber);
    sqlite3_commit_hook(db, &ForgetOnCommit, number);
    sqlite3_rollback_hook(db, &ForgetOnRollback, number);
}

QStringList HistoryStatements() {
    return TableStatements() + TriggerStatements() + StatisticsStatements();
}

bool UpgradeToHistory(sqlite3* db, QString& error) {
    if (Exists(db, "table", Table(), error)) return true;
    if (!ExecAll(db, {QStringLiteral("BEGIN IMMEDIATE")}, error)) return false;
    // Another desk may have upgraded the file while this one waited for the lock.
    bool ok = true;
    if (!Exists(db, "table", Table(), error)) {
        ok = ExecAll(db, TableStatements() + TriggerStatements(), error);
        if (ok && Exists(db, "table", QStringLiteral("sqlite_stat1"), error))
            ok = ExecAll(db, StatisticsStatements(), error);
    }
    QString ignored;
    if (ok) return ExecAll(db, {QStringLiteral("COMMIT")}, error);
    ExecAll(db, {QStringLiteral("ROLLBACK")}, ignored);
    return false;
}

bool SuspendHistory(sqlite3* db, QString& error) {
    QStringList statements;
    for (const HistoryShape& shape : kShapes)
        for (const char* event : {"delete", "insert"})
            statements
                << QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(TriggerName(shape, event));
    return ExecAll(db, statements, error);
}

bool ResumeHistory(sqlite3* db, QString& error) { return ExecAll(db, TriggerStatements(), error); }

QList<HistoryValue> HistoryValues(const QString& table, const QString& oldJson,
                                  const QString& newJson) {
    const QJsonObject before = QJsonDocument::fromJson(oldJson.toUtf8()).object();
    const QJsonObject after = QJsonDocument::fromJson(newJson.toUtf8()).object();
    const bool modify = !oldJson.isEmpty() && !newJson.isEmpty();
    QList<HistoryValue> values;
    for (const QString& column : ColumnsOf(table)) {
        HistoryValue value{column, Display(before.value(column)), Display(after.value(column)),
                           false};
        value.changed = modify && value.oldValue != value.newValue;
        values << value;
    }
    return values;
}

bool PruneHistory(const QString& day, qint64& removed, QString& error) {
    removed = 0;
    // Whatever is written while the caller's snapshot is taken is written today, and so is
    // never among the changes removed.
    const QDate first = QDate::fromString(day, base::Text(kDateFormat));
    if (!first.isValid() || first > QDate::currentDate()) {
        error = QStringLiteral("%1 is not a day up to today").arg(day);
        return false;
    }
    std::shared_ptr<Connection> connection = Connection::Open(DatabaseConnectionText(), error);
    if (!connection) return false;
    sqlite3* db = connection->handle();
    PreparedStatement stmt;
    if (!stmt.Prepare(db,
                      QStringLiteral("delete from %1 where history_Time < ?").arg(Table()).toUtf8(),
                      error) ||
        !stmt.BindTexts({first.toString(base::Text(kDateFormat))}, error))
        return false;
    if (sqlite3_step(stmt.get()) != SQLITE_DONE) {
        error = QString::fromUtf8(sqlite3_errmsg(db));
        return false;
    }
    removed = sqlite3_changes64(db);
    return true;
}

}  // namespace data
