#include "data/history.h"

#include <sodium.h>
#include <sqlite3.h>

#include <QDate>
#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "base/text.h"
#include "data/argon2.h"
#include "data/connection.h"
#include "data/dates.h"
#include "data/detail.h"
#include "data/dialect.h"
#include "data/failure.h"
#include "data/pgconnection.h"
#include "data/schema.h"

namespace data {

namespace {

// What the triggers call with the changed row: the table, 0 for a row removed or 1 for a
// row written, then the row's columns in their order.
constexpr auto kHistoryFunction = "quillon_history";
constexpr auto kPasswordColumn = "user_PWD";

// How each of the eight tables names a row (a class's course has no key column of its own:
// the pair is its key) and which column holds the student it belongs to (-1: none).
struct HistoryShape {
    const char* table;
    int keyColumns;  // the first one or two columns
    int student;
};
constexpr HistoryShape kShapes[] = {
    {"user_Form", 1, -1},  {"class_Form", 1, -1}, {"student_Form", 1, 0}, {"course_Form", 1, -1},
    {"class_Cour", 2, -1}, {"score_Form", 1, 3},  {"prize_Form", 1, -1},  {"prize_Stud", 1, 1},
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

// What the program's own entries hold, in the order the history window shows it.
struct NoteShape {
    const char* kind;
    QStringList keys;
};
const QList<NoteShape>& NoteShapes() {
    static const QList<NoteShape> shapes = {
        {kRestoreNote,
         {QStringLiteral("modified"), QStringLiteral("classes"), QStringLiteral("students"),
          QStringLiteral("scores"), QStringLiteral("prizes")}},
        {kImportNote,
         {QStringLiteral("table"), QStringLiteral("rows"), QStringLiteral("added"),
          QStringLiteral("updated"), QStringLiteral("skipped"), QStringLiteral("refused")}},
        {kRepairNote, {QStringLiteral("objects")}},
    };
    return shapes;
}

const QStringList& ColumnsOf(const QString& table) {
    static const QStringList none;
    for (const TableShape& shape : Tables())
        if (table.compare(QLatin1String(shape.name), Qt::CaseInsensitive) == 0)
            return shape.columns;
    for (const NoteShape& shape : NoteShapes())
        if (table == QLatin1String(shape.kind)) return shape.keys;
    return none;
}

QString TriggerName(const HistoryShape& shape, const char* event) {
    return QStringLiteral("%1_history_%2").arg(QLatin1String(shape.table), QLatin1String(event));
}

// Each trigger hands the row to the function, which writes the change (see RecordChange): a
// trigger body this short costs every new connection little to read.
QStringList TriggerStatements() {
    QStringList statements;
    for (const HistoryShape& shape : kShapes) {
        for (const char* row : {"OLD", "NEW"}) {
            const bool added = row == std::string_view("NEW");
            QStringList values;
            for (const QString& column : ColumnsOf(QLatin1String(shape.table)))
                values << QLatin1String(row) + u'.' + column;
            statements << QStringLiteral(
                              "CREATE TRIGGER IF NOT EXISTS %1 AFTER %2 ON %3 BEGIN SELECT "
                              "%4('%3', %5, %6); END")
                              .arg(TriggerName(shape, added ? "insert" : "delete"),
                                   QLatin1String(added ? "INSERT" : "DELETE"),
                                   QLatin1String(shape.table), QLatin1String(kHistoryFunction),
                                   QString::number(added ? 1 : 0),
                                   values.join(QStringLiteral(", ")));
        }
    }
    return statements;
}

QStringList TableStatements() {
    return QStringList{
               QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (history_No INTEGER PRIMARY KEY, "
                              "history_Time TEXT, "
                              "history_User TEXT "
                              "COLLATE NOCASE, history_Table TEXT COLLATE NOCASE, history_Key TEXT "
                              "COLLATE NOCASE, history_Stu TEXT COLLATE NOCASE, history_Old TEXT, "
                              "history_New TEXT, history_Change INTEGER, history_Hash TEXT)")
                   .arg(Table())} +
           HistoryIndexStatements();
}

QStringList StatisticsStatements() {
    QStringList statements{
        QStringLiteral("DELETE FROM sqlite_stat1 WHERE tbl = '%1'").arg(Table())};
    for (const IndexStatistic& s : kStatistics)
        statements << QStringLiteral("INSERT INTO sqlite_stat1 VALUES ('%1', '%2', '%3')")
                          .arg(Table(), QLatin1String(s.index), QLatin1String(s.rowsPerKey));
    return statements;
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

sqlite3_int64 NumberOfTransaction(ChangeNumber& number) {
    while (number.value == 0) sqlite3_randomness(sizeof number.value, &number.value);
    return number.value;
}

using Texts = std::vector<std::optional<QByteArray>>;

// One statement on the connection of the change, inside its transaction; a value of nothing
// binds null. Each row it reads is handed to `row` (its columns as texts).
bool Run(sqlite3* db, const char* sql, const Texts& texts, QString& error,
         const std::function<void(const Texts&)>& row = {}) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) {
        error = FileFailure(db);
        return false;
    }
    for (size_t i = 0; i < texts.size(); ++i)
        if (texts[i])
            sqlite3_bind_text(stmt, static_cast<int>(i) + 1, texts[i]->constData(),
                              static_cast<int>(texts[i]->size()), SQLITE_TRANSIENT);
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        if (!row) continue;
        Texts columns;
        for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
            columns.push_back(
                text ? std::optional<QByteArray>(QByteArray(text, sqlite3_column_bytes(stmt, c)))
                     : std::nullopt);
        }
        row(columns);
    }
    const bool ok = rc == SQLITE_DONE;
    if (!ok) error = FileFailure(db);
    sqlite3_finalize(stmt);
    return ok;
}

// The history's columns that the chain covers, in order: every one but the hash itself.
constexpr auto kChainedColumns =
    "history_No, history_Time, history_User, history_Table, history_Key, history_Stu, "
    "history_Old, history_New, history_Change";

// Each entry's hash covers its own columns and the hash of the entry before it, so that an
// entry changed, removed or put in from outside breaks the chain at that place. (A file's
// owner can always edit it: the chain makes that evident, it cannot prevent it.) BLAKE2b of
// every column as its length and bytes, a missing value told from an empty one.
QByteArray ChainHash(const QByteArray& previous, const Texts& columns) {
    SodiumReady();
    crypto_generichash_state state;
    crypto_generichash_init(&state, nullptr, 0, crypto_generichash_BYTES);
    const auto add = [&state](const QByteArray& bytes) {
        crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(bytes.constData()),
                                  static_cast<unsigned long long>(bytes.size()));
    };
    add(previous);
    for (const std::optional<QByteArray>& column : columns)
        add(column ? ':' + QByteArray::number(column->size()) + ':' + *column : QByteArray("-"));
    QByteArray digest(crypto_generichash_BYTES, Qt::Uninitialized);
    crypto_generichash_final(&state, reinterpret_cast<unsigned char*>(digest.data()),
                             digest.size());
    return digest.toHex();
}

// The newest entry's number and hash (0 and nothing when the history is empty).
bool NewestEntry(sqlite3* db, qint64& number, QByteArray& hash, QString& error) {
    number = 0;
    hash.clear();
    return Run(db,
               "select history_No, history_Hash from history_Form order by history_No desc "
               "limit 1",
               {}, error, [&](const Texts& row) {
                   number = row[0].value_or(QByteArray()).toLongLong();
                   hash = row[1].value_or(QByteArray());
               });
}

// Writes one entry at the end of the chain: `columns` are every chained column but the
// number, which the entry takes after the newest.
bool AppendEntry(sqlite3* db, Texts columns, QString& error) {
    qint64 newest = 0;
    QByteArray previous;
    if (!NewestEntry(db, newest, previous, error)) return false;
    columns.insert(columns.begin(), QByteArray::number(newest + 1));
    columns.push_back(ChainHash(previous, columns));
    return Run(db,
               "insert into history_Form (history_No, history_Time, history_User, history_Table, "
               "history_Key, history_Stu, history_Old, history_New, history_Change, history_Hash) "
               "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
               columns, error);
}

// Hashes the entries from number `from` on anew, each on the one before: after a change of an
// entry of the running transaction (only its own entries follow it), or for entries that never
// had a hash. With `added`, the entry `from` takes it as its new side first (a modify's
// second half). One reading and, for a modify of the newest entry, one writing.
bool Rechain(sqlite3* db, qint64 from, QString& error,
             const std::optional<QByteArray>& added = std::nullopt) {
    constexpr int kNewColumn = 7;
    std::optional<QByteArray> previous;
    std::vector<std::pair<QByteArray, QByteArray>> hashes;
    const QByteArray select =
        QByteArray("select ") + kChainedColumns +
        ", (select history_Hash from history_Form where history_No < ?1 order by history_No "
        "desc limit 1) from history_Form where history_No >= ?1 order by history_No";
    if (!Run(db, select.constData(), {QByteArray::number(from)}, error, [&](const Texts& row) {
            Texts chained(row.begin(), row.end() - 1);
            if (!previous) previous = row.back().value_or(QByteArray());
            if (added && hashes.empty()) chained[kNewColumn] = added;
            previous = ChainHash(*previous, chained);
            hashes.emplace_back(*row[0], *previous);
        }))
        return false;
    for (size_t i = 0; i < hashes.size(); ++i) {
        const auto& [number, hash] = hashes[i];
        const bool first = i == 0 && added;
        if (!Run(db,
                 first ? "update history_Form set history_Hash = ?, history_New = ? where "
                         "history_No = ?"
                       : "update history_Form set history_Hash = ? where history_No = ?",
                 first ? Texts{hash, added, number} : Texts{hash, number}, error))
            return false;
    }
    return true;
}

// Called by the triggers, in the statement of the change: writes a removed row as a change
// of its own, and a written row into the removal of the same key in the same transaction (a
// modify) or else as a change of its own. A failure fails the change itself.
void RecordChange(sqlite3_context* context, int argc, sqlite3_value** argv) {
    auto* number = static_cast<ChangeNumber*>(sqlite3_user_data(context));
    sqlite3* db = sqlite3_context_db_handle(context);
    const QString table =
        argc > 1 ? QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(argv[0])))
                 : QString();
    const HistoryShape* shape = nullptr;
    for (const HistoryShape& candidate : kShapes)
        if (table == QLatin1String(candidate.table)) shape = &candidate;
    const QStringList& columns = ColumnsOf(table);
    if (!shape || argc != 2 + columns.size()) {
        sqlite3_result_error(context, "the change history does not know this table", -1);
        return;
    }
    const bool added = sqlite3_value_int(argv[1]) != 0;
    const auto text = [&](int column) -> std::optional<QByteArray> {
        sqlite3_value* value = argv[2 + column];
        if (sqlite3_value_type(value) == SQLITE_NULL) return std::nullopt;
        return QByteArray(reinterpret_cast<const char*>(sqlite3_value_text(value)),
                          sqlite3_value_bytes(value));
    };
    const auto json = [&](const char* password) {
        QJsonObject row;
        for (int c = 0; c < columns.size(); ++c) {
            const std::optional<QByteArray> value = text(c);
            if (columns.at(c) == QLatin1String(kPasswordColumn))
                row.insert(columns.at(c), QString::fromUtf8(password));
            else
                row.insert(columns.at(c), value ? QJsonValue(QString::fromUtf8(*value))
                                                : QJsonValue(QJsonValue::Null));
        }
        return QJsonDocument(row).toJson(QJsonDocument::Compact);
    };
    QByteArray key = text(0).value_or(QByteArray());
    if (shape->keyColumns == 2) key += '/' + text(1).value_or(QByteArray());
    const std::optional<QByteArray> student =
        shape->student >= 0 ? text(shape->student) : std::nullopt;
    const QByteArray name = table.toUtf8();
    const sqlite3_int64 change = NumberOfTransaction(*number);
    QString error;
    bool ok = true;
    bool folded = false;
    const QByteArray changeText = QByteArray::number(change);
    if (added) {
        qint64 removal = 0;
        ok = Run(db,
                 "select max(history_No) from history_Form where history_Table = ? and "
                 "history_Key = ? and history_Change = ? and history_New is null",
                 {name, key, changeText}, error,
                 [&](const Texts& row) { removal = row[0].value_or(QByteArray()).toLongLong(); });
        folded = ok && removal > 0;
        if (folded) ok = Rechain(db, removal, error, json(kPasswordChanged));
    }
    if (ok && !folded) {
        const QByteArray now =
            QDateTime::currentDateTime().toString(base::Text(kDateTimeFormat)).toUtf8();
        const QByteArray hidden = json(kPasswordHidden);
        ok = AppendEntry(db,
                         {now, CurrentOperator().toUtf8(), name, key, student,
                          added ? std::nullopt : std::optional<QByteArray>(hidden),
                          added ? std::optional<QByteArray>(hidden) : std::nullopt, changeText},
                         error);
    }
    if (!ok) {
        const QByteArray message = error.toUtf8();
        sqlite3_result_error(context, message.constData(), static_cast<int>(message.size()));
        return;
    }
    sqlite3_result_null(context);
}

int ForgetOnCommit(void* number) {
    static_cast<ChangeNumber*>(number)->value = 0;
    return 0;  // never vetoes the commit
}

void ForgetOnRollback(void* number) { static_cast<ChangeNumber*>(number)->value = 0; }

void DestroyNumber(void* number) { delete static_cast<ChangeNumber*>(number); }

int RegisterOnOpen(sqlite3* db, const char**, const sqlite3_api_routines*) {
    RegisterHistoryFunctions(db);
    RegisterByteOrder(db);
    return SQLITE_OK;
}

// Every connection the process opens gets the functions and the statements' byte order, the
// data layer's own and the raw ones of the program's tools alike (the generator, the tests'
// fixtures).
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
    // The function owns the number: it goes when the connection closes.
    sqlite3_create_function_v2(db, kHistoryFunction, -1, SQLITE_UTF8 | SQLITE_INNOCUOUS, number,
                               &RecordChange, nullptr, nullptr, &DestroyNumber);
    sqlite3_commit_hook(db, &ForgetOnCommit, number);
    sqlite3_rollback_hook(db, &ForgetOnRollback, number);
}

QStringList HistoryColumns() {
    return {QStringLiteral("history_No"),     QStringLiteral("history_Time"),
            QStringLiteral("history_User"),   QStringLiteral("history_Table"),
            QStringLiteral("history_Key"),    QStringLiteral("history_Stu"),
            QStringLiteral("history_Old"),    QStringLiteral("history_New"),
            QStringLiteral("history_Change"), QStringLiteral("history_Hash")};
}

bool ChainHistoryFrom(sqlite3* db, qint64 from, QString& error) { return Rechain(db, from, error); }

bool CheckHistoryChain(sqlite3* db, HistoryChain& chain, QString& error) {
    chain = {};
    QByteArray previous;
    const QByteArray select = QByteArray("select ") + kChainedColumns +
                              ", history_Hash from history_Form order by history_No";
    return Run(db, select.constData(), {}, error, [&](const Texts& row) {
        Texts chained(row.begin(), row.end() - 1);
        const QByteArray stored = row.back().value_or(QByteArray());
        const qint64 number = row[0].value_or(QByteArray()).toLongLong();
        ++chain.entries;
        // The oldest entry kept follows from nothing only when it is the very first; older
        // ones pruned, it is where the chain now starts.
        const bool start = chain.entries == 1;
        if (start) chain.firstNumber = number;
        if (!(start && number > 1) && ChainHash(previous, chained) != stored) {
            if (chain.breaks++ == 0) {
                chain.brokenAt = number;
                chain.brokenSince = QString::fromUtf8(row[1].value_or(QByteArray()));
            }
        }
        previous = stored;
    });
}

bool WriteHistoryNote(sqlite3* db, const QString& kind, const QString& key,
                      const QJsonObject& values, QString& error) {
    const QByteArray now =
        QDateTime::currentDateTime().toString(base::Text(kDateTimeFormat)).toUtf8();
    return AppendEntry(
        db,
        {now, CurrentOperator().toUtf8(), kind.toUtf8(), key.toUtf8(), std::nullopt, std::nullopt,
         QJsonDocument(values).toJson(QJsonDocument::Compact), std::nullopt},
        error);
}

QStringList HistoryIndexStatements() {
    return {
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

QStringList HistoryStatements() {
    return TableStatements() + TriggerStatements() + StatisticsStatements();
}

namespace {

bool HasHashColumn(sqlite3* db, QString& error) {
    bool found = false;
    Run(db, "select 1 from pragma_table_info('history_Form') where name = 'history_Hash'", {},
        error, [&](const Texts&) { found = true; });
    return found;
}

// A history written before the chain gets its column, and every entry it holds is chained as
// it stands: the chain vouches for what comes after, not for what was there before.
bool UpgradeToChain(sqlite3* db, QString& error) {
    if (HasHashColumn(db, error)) return true;
    return InFileTransaction(
        db, "BEGIN IMMEDIATE",
        [&] {
            return HasHashColumn(db, error) ||
                   (ExecAll(db,
                            {QStringLiteral("ALTER TABLE %1 ADD COLUMN history_Hash TEXT")
                                 .arg(Table())},
                            error) &&
                    Rechain(db, 0, error));
        },
        error);
}

}  // namespace

bool UpgradeToHistory(sqlite3* db, QString& error) {
    if (Exists(db, "table", Table(), error)) return UpgradeToChain(db, error);
    return InFileTransaction(
        db, "BEGIN IMMEDIATE",
        [&] {
            // Another desk may have upgraded the file while this one waited for the lock.
            if (Exists(db, "table", Table(), error)) return true;
            return ExecAll(db, TableStatements() + TriggerStatements(), error) &&
                   (!Exists(db, "table", QStringLiteral("sqlite_stat1"), error) ||
                    ExecAll(db, StatisticsStatements(), error));
        },
        error);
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

bool PruneFileHistory(sqlite3* db, const QString& day, qint64& removed, QString& error) {
    PreparedStatement stmt;
    if (!stmt.Prepare(db,
                      QStringLiteral("delete from %1 where history_Time < ?").arg(Table()).toUtf8(),
                      error) ||
        !stmt.BindTexts({day}, error))
        return false;
    if (sqlite3_step(stmt.get()) != SQLITE_DONE) {
        error = FileFailure(db);
        return false;
    }
    removed = sqlite3_changes64(db);
    return true;
}

}  // namespace data
