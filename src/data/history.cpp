#include "data/history.h"

#include <sodium.h>
#include <sqlite3.h>

#include <QDate>
#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <charconv>
#include <cstring>
#include <functional>
#include <iterator>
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
#include "data/tables.h"

namespace data {

namespace {

// What the triggers call with the changed row: the table, 0 for a row removed or 1 for a
// row written, then the row's columns in their order.
constexpr auto kHistoryFunction = "quillon_history";
constexpr auto kPasswordColumn = "user_PWD";

// How each of the eight tables names a row (a class's course has no key column of its own:
// the pair is its key) and which column holds the student it belongs to (-1: none); and the
// same of the operators' roles, whose changes are kept like the records'. The roles' triggers
// are named as objects of the roles (role_Form_changes_...), made with their table.
struct HistoryShape {
    const char* table;
    int keyColumns;  // the first one or two columns
    int student;
    const char* triggers = "history";  // the middle of the triggers' names
};
constexpr HistoryShape kShapes[] = {
    {"user_Form", 1, -1},   {"class_Form", 1, -1}, {"student_Form", 1, 0},
    {"course_Form", 1, -1}, {"class_Cour", 2, -1}, {"score_Form", 1, 3},
    {"prize_Form", 1, -1},  {"prize_Stud", 1, 1},  {kRolesTable, 1, -1, "changes"},
};
constexpr const HistoryShape& kRolesShape = kShapes[std::size(kShapes) - 1];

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
    if (table.compare(QLatin1String(kRolesTable), Qt::CaseInsensitive) == 0)
        return RolesShape().columns;
    for (const NoteShape& shape : NoteShapes())
        if (table == QLatin1String(shape.kind)) return shape.keys;
    return none;
}

QString TriggerName(const HistoryShape& shape, const char* event) {
    return QStringLiteral("%1_%2_%3")
        .arg(QLatin1String(shape.table), QLatin1String(shape.triggers), QLatin1String(event));
}

// Each trigger hands the row to the function, which writes the change (see RecordChange): a
// trigger body this short costs every new connection little to read.
QStringList TriggerStatementsOf(const HistoryShape& shape) {
    QStringList statements;
    {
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

QStringList TriggerStatements() {
    QStringList statements;
    for (const HistoryShape& shape : kShapes) statements << TriggerStatementsOf(shape);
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

bool Exists(sqlite3* db, const char* type, const QString& name, FailureSink error) {
    PreparedStatement stmt;
    if (!stmt.Prepare(db, "select 1 from sqlite_master where type = ? and name = ?", error) ||
        !stmt.BindTexts({QLatin1String(type), name}, error))
        return false;
    return sqlite3_step(stmt.get()) == SQLITE_ROW;
}

// What the history keeps per connection: the number of the running transaction, drawn at its
// first change and forgotten when it ends, so that the two halves of a modify find each other
// and nothing else does; whether the transaction has written a removal yet (an add can only be
// a modify's second half after one); and the statements of a change, prepared at their first
// use and kept until the connection closes, since an import runs them a million times.
struct ConnectionHistory {
    sqlite3_int64 change = 0;
    bool removals = false;
    sqlite3_stmt* removal = nullptr;      // a modify's first half, looked up by its key
    sqlite3_stmt* newest = nullptr;       // the end of the chain
    sqlite3_stmt* append = nullptr;       // one entry written there
    sqlite3_stmt* entriesFrom = nullptr;  // the entries after a modify's first half
    sqlite3_stmt* fold = nullptr;         // its second half written into it
    sqlite3_stmt* rehash = nullptr;       // an entry after it hashed anew
    // The time of the last entry, in the form stored, and the second it stands for; the
    // operator's name, and the same in the form stored.
    qint64 second = -1;
    QByteArray now;
    QString operatorName;
    QByteArray operatorText;

    void Finalize() {
        for (sqlite3_stmt** stmt : {&removal, &newest, &append, &entriesFrom, &fold, &rehash}) {
            sqlite3_finalize(*stmt);
            *stmt = nullptr;
        }
    }
    void Forget() {
        change = 0;
        removals = false;
    }
    ~ConnectionHistory() { Finalize(); }
};

sqlite3_int64 NumberOfTransaction(ConnectionHistory& history) {
    while (history.change == 0) sqlite3_randomness(sizeof history.change, &history.change);
    return history.change;
}

const QByteArray& Operator(ConnectionHistory& history) {
    if (history.operatorText.isNull() || history.operatorName != CurrentOperator()) {
        history.operatorName = CurrentOperator();
        history.operatorText = history.operatorName.toUtf8();
    }
    return history.operatorText;
}

// The local time in the stored form; made anew only when the second changes, since a change
// costs less than making the text of the time.
std::function<QDateTime()>& HistoryClock() {
    static std::function<QDateTime()> clock;
    return clock;
}

qint64 NowInSeconds() {
    return HistoryClock() ? HistoryClock()().toSecsSinceEpoch()
                          : QDateTime::currentSecsSinceEpoch();
}

const QByteArray& Now(ConnectionHistory& history) {
    const qint64 second = NowInSeconds();
    if (second != history.second) {
        history.now =
            QDateTime::fromSecsSinceEpoch(second).toString(base::Text(kDateTimeFormat)).toUtf8();
        history.second = second;
    }
    return history.now;
}

using Texts = std::vector<std::optional<QByteArray>>;

// One statement on the connection of the change, inside its transaction; a value of nothing
// binds null. Each row it reads is handed to `row` (its columns as texts). `stmt` is the
// statement prepared on an earlier run, or null to prepare it now; it stays prepared, reset
// and with no values bound.
bool Step(sqlite3* db, sqlite3_stmt*& stmt, const char* sql, const Texts& texts, FailureSink error,
          const std::function<void(const Texts&)>& row = {}) {
    if (!stmt &&
        sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK) {
        error = FileFailed(db);
        sqlite3_finalize(stmt);
        stmt = nullptr;
        return false;
    }
    // The texts outlive the run, after which the bindings are cleared: no copy is needed.
    for (size_t i = 0; i < texts.size(); ++i)
        if (texts[i])
            sqlite3_bind_text(stmt, static_cast<int>(i) + 1, texts[i]->constData(),
                              static_cast<int>(texts[i]->size()), SQLITE_STATIC);
        else
            sqlite3_bind_null(stmt, static_cast<int>(i) + 1);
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
    if (!ok) error = FileFailed(db);
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    return ok;
}

// The same, prepared for this run alone.
bool Run(sqlite3* db, const char* sql, const Texts& texts, FailureSink error,
         const std::function<void(const Texts&)>& row = {}) {
    sqlite3_stmt* stmt = nullptr;
    const bool ok = Step(db, stmt, sql, texts, error, row);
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
    const auto add = [&state](std::string_view bytes) {
        crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(bytes.data()),
                                  static_cast<unsigned long long>(bytes.size()));
    };
    add(std::string_view(previous.constData(), static_cast<size_t>(previous.size())));
    // Each column as ":<length>:<bytes>", or "-"; hashed piece by piece, which gives the
    // digest of the whole.
    char length[24];
    for (const std::optional<QByteArray>& column : columns) {
        if (!column) {
            add("-");
            continue;
        }
        length[0] = ':';
        char* end = std::to_chars(length + 1, length + sizeof length - 1, column->size()).ptr;
        *end++ = ':';
        add(std::string_view(length, static_cast<size_t>(end - length)));
        add(std::string_view(column->constData(), static_cast<size_t>(column->size())));
    }
    QByteArray digest(crypto_generichash_BYTES, Qt::Uninitialized);
    crypto_generichash_final(&state, reinterpret_cast<unsigned char*>(digest.data()),
                             digest.size());
    return digest.toHex();
}

constexpr auto kNewestEntry =
    "select history_No, history_Hash from history_Form order by history_No desc limit 1";
constexpr auto kAppendEntry =
    "insert into history_Form (history_No, history_Time, history_User, history_Table, "
    "history_Key, history_Stu, history_Old, history_New, history_Change, history_Hash) "
    "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";

// Writes one entry at the end of the chain: `columns` are every chained column but the
// number, which the entry takes after the newest. With `kept`, on the statements the
// connection keeps.
bool AppendEntry(sqlite3* db, Texts columns, FailureSink error, ConnectionHistory* kept = nullptr) {
    qint64 newest = 0;
    QByteArray previous;
    ConnectionHistory once;
    ConnectionHistory& statements = kept ? *kept : once;
    if (!Step(db, statements.newest, kNewestEntry, {}, error, [&](const Texts& row) {
            newest = row[0].value_or(QByteArray()).toLongLong();
            previous = row[1].value_or(QByteArray());
        }))
        return false;
    columns.insert(columns.begin(), QByteArray::number(newest + 1));
    columns.push_back(ChainHash(previous, columns));
    return Step(db, statements.append, kAppendEntry, columns, error);
}

// The entries from a number on, each with the hash of the entry before the first.
const char* EntriesFrom() {
    static const QByteArray select =
        QByteArray("select ") + kChainedColumns +
        ", (select history_Hash from history_Form where history_No < ?1 order by history_No "
        "desc limit 1) from history_Form where history_No >= ?1 order by history_No";
    return select.constData();
}
constexpr auto kFoldEntry =
    "update history_Form set history_Hash = ?, history_New = ? where history_No = ?";
constexpr auto kRehashEntry = "update history_Form set history_Hash = ? where history_No = ?";

// Hashes the entries from number `from` on anew, each on the one before: after a change of an
// entry of the running transaction (only its own entries follow it), or for entries that never
// had a hash. With `added`, the entry `from` takes it as its new side first (a modify's
// second half). One reading and, for a modify of the newest entry, one writing.
bool Rechain(sqlite3* db, qint64 from, FailureSink error,
             const std::optional<QByteArray>& added = std::nullopt,
             ConnectionHistory* kept = nullptr) {
    constexpr int kNewColumn = 7;
    ConnectionHistory once;
    ConnectionHistory& statements = kept ? *kept : once;
    std::optional<QByteArray> previous;
    std::vector<std::pair<QByteArray, QByteArray>> hashes;
    if (!Step(db, statements.entriesFrom, EntriesFrom(), {QByteArray::number(from)}, error,
              [&](const Texts& row) {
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
        if (!(first ? Step(db, statements.fold, kFoldEntry, {hash, added, number}, error)
                    : Step(db, statements.rehash, kRehashEntry, {hash, number}, error)))
            return false;
    }
    return true;
}

// A row of one of the eight tables as the history stores it: a JSON object of its columns,
// each value a text or null, in the order QJsonObject keeps its keys (which Qt itself is asked
// once per table), written as QJsonDocument's compact form writes it, so that every entry
// reads as the entries before it. Written directly: a document built for every change of an
// import would cost more than the change.
struct RowShape {
    QStringList columns;
    std::vector<int> order;        // the columns in the object's order
    std::vector<QByteArray> keys;  // each one's "name": in that order
    int password = -1;             // the column that never reaches the history
};

const RowShape& RowShapeOf(const HistoryShape& shape) {
    static const std::vector<RowShape> shapes = [] {
        std::vector<RowShape> made;
        for (const HistoryShape& table : kShapes) {
            RowShape row;
            row.columns = ColumnsOf(QLatin1String(table.table));
            QJsonObject object;
            for (const QString& column : row.columns) object.insert(column, QJsonValue());
            for (const QString& key : object.keys()) {
                row.order.push_back(static_cast<int>(row.columns.indexOf(key)));
                row.keys.push_back('"' + key.toUtf8() + "\":");
            }
            row.password = static_cast<int>(row.columns.indexOf(QLatin1String(kPasswordColumn)));
            made.push_back(std::move(row));
        }
        return made;
    }();
    return shapes[static_cast<size_t>(&shape - kShapes)];
}

// Whether `bytes` is UTF-8 that Qt reads as it stands: every sequence of one to three bytes
// that is a character (no overlong form, no surrogate); the noncharacters and the characters
// beyond the basic plane are left to Qt itself.
bool PlainUtf8(const char* bytes, qsizetype size) {
    const auto* b = reinterpret_cast<const unsigned char*>(bytes);
    const auto follows = [&](qsizetype i) { return i < size && (b[i] & 0xC0) == 0x80; };
    for (qsizetype i = 0; i < size;) {
        const unsigned char c = b[i];
        if (c < 0x80) {
            ++i;
        } else if (c >= 0xC2 && c <= 0xDF && follows(i + 1)) {
            i += 2;
        } else if (c >= 0xE0 && c <= 0xEF && follows(i + 1) && follows(i + 2)) {
            const unsigned char d = b[i + 1];
            if ((c == 0xE0 && d < 0xA0) || (c == 0xED && d > 0x9F)) return false;
            if (c == 0xEF && ((d == 0xB7 && b[i + 2] >= 0x90 && b[i + 2] <= 0xAF) ||
                              (d == 0xBF && b[i + 2] >= 0xBE)))
                return false;
            i += 3;
        } else {
            return false;
        }
    }
    return true;
}

// A text as a JSON string: the characters JSON requires escaped, escaped as Qt escapes them;
// every other character as its UTF-8. Bytes that are no UTF-8 become what Qt reads of them.
void AppendJsonString(QByteArray& out, const char* bytes, qsizetype size) {
    static constexpr char kHex[] = "0123456789abcdef";
    if (!PlainUtf8(bytes, size)) {
        const QByteArray recoded = QString::fromUtf8(bytes, size).toUtf8();
        if (recoded.size() != size || std::memcmp(recoded.constData(), bytes, size) != 0)
            return AppendJsonString(out, recoded.constData(), recoded.size());
    }
    out += '"';
    qsizetype plain = 0;  // where the run of bytes that need no escape began
    for (qsizetype i = 0; i < size; ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c >= 0x20 && c != '"' && c != '\\') continue;
        out.append(bytes + plain, i - plain);
        plain = i + 1;
        out += '\\';
        switch (c) {
            case '"':
            case '\\':
                out += static_cast<char>(c);
                break;
            case '\b':
                out += 'b';
                break;
            case '\f':
                out += 'f';
                break;
            case '\n':
                out += 'n';
                break;
            case '\r':
                out += 'r';
                break;
            case '\t':
                out += 't';
                break;
            default:
                out += "u00";
                out += kHex[c >> 4];
                out += kHex[c & 0xf];
        }
    }
    out.append(bytes + plain, size - plain);
    out += '"';
}

// The row as the history stores it; the password column holds `password` instead.
QByteArray RowJson(const RowShape& shape, sqlite3_value** values, const char* password) {
    QByteArray out;
    out.reserve(256);
    out += '{';
    for (size_t k = 0; k < shape.order.size(); ++k) {
        const int c = shape.order[k];
        if (k > 0) out += ',';
        out += shape.keys[k];
        sqlite3_value* value = values[c];
        if (c == shape.password)
            AppendJsonString(out, password, static_cast<qsizetype>(std::strlen(password)));
        else if (sqlite3_value_type(value) == SQLITE_NULL)
            out += "null";
        else {
            const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
            AppendJsonString(out, text, sqlite3_value_bytes(value));
        }
    }
    out += '}';
    return out;
}

constexpr auto kRemovalOfKey =
    "select max(history_No) from history_Form where history_Table = ? and history_Key = ? and "
    "history_Change = ? and history_New is null";

// Called by the triggers, in the statement of the change: writes a removed row as a change
// of its own, and a written row into the removal of the same key in the same transaction (a
// modify) or else as a change of its own. A failure fails the change itself.
void RecordChange(sqlite3_context* context, int argc, sqlite3_value** argv) {
    auto* history = static_cast<ConnectionHistory*>(sqlite3_user_data(context));
    sqlite3* db = sqlite3_context_db_handle(context);
    const auto* table =
        argc > 1 ? reinterpret_cast<const char*>(sqlite3_value_text(argv[0])) : nullptr;
    const HistoryShape* shape = nullptr;
    for (const HistoryShape& candidate : kShapes)
        if (table && std::strcmp(table, candidate.table) == 0) shape = &candidate;
    if (!shape || argc != 2 + RowShapeOf(*shape).columns.size()) {
        sqlite3_result_error(context, "the change history does not know this table", -1);
        return;
    }
    const RowShape& row = RowShapeOf(*shape);
    sqlite3_value** values = argv + 2;
    const bool added = sqlite3_value_int(argv[1]) != 0;
    const auto text = [&](int column) -> std::optional<QByteArray> {
        sqlite3_value* value = values[column];
        if (sqlite3_value_type(value) == SQLITE_NULL) return std::nullopt;
        return QByteArray(reinterpret_cast<const char*>(sqlite3_value_text(value)),
                          sqlite3_value_bytes(value));
    };
    QByteArray key = text(0).value_or(QByteArray());
    if (shape->keyColumns == 2) key += '/' + text(1).value_or(QByteArray());
    const std::optional<QByteArray> student =
        shape->student >= 0 ? text(shape->student) : std::nullopt;
    const QByteArray name(shape->table);
    const QByteArray changeText = QByteArray::number(NumberOfTransaction(*history));
    QString error;
    bool ok = true;
    bool folded = false;
    // Only a transaction that has removed a row can hold a modify's first half.
    if (added && history->removals) {
        qint64 removal = 0;
        ok = Step(
            db, history->removal, kRemovalOfKey, {name, key, changeText}, error,
            [&](const Texts& found) { removal = found[0].value_or(QByteArray()).toLongLong(); });
        folded = ok && removal > 0;
        if (folded)
            ok = Rechain(db, removal, error, RowJson(row, values, kPasswordChanged), history);
    }
    if (ok && !folded) {
        if (!added) history->removals = true;
        const QByteArray hidden = RowJson(row, values, kPasswordHidden);
        ok = AppendEntry(db,
                         {Now(*history), Operator(*history), name, key, student,
                          added ? std::nullopt : std::optional<QByteArray>(hidden),
                          added ? std::optional<QByteArray>(hidden) : std::nullopt, changeText},
                         error, history);
    }
    if (!ok) {
        const QByteArray message = error.toUtf8();
        sqlite3_result_error(context, message.constData(), static_cast<int>(message.size()));
        return;
    }
    sqlite3_result_null(context);
}

int ForgetOnCommit(void* history) {
    static_cast<ConnectionHistory*>(history)->Forget();
    return 0;  // never vetoes the commit
}

void ForgetOnRollback(void* history) { static_cast<ConnectionHistory*>(history)->Forget(); }

void DestroyHistory(void* history) { delete static_cast<ConnectionHistory*>(history); }

// A statement still prepared keeps its connection from closing (sqlite3_close refuses, and
// sqlite3_close_v2 leaves it open until the last one goes), so the kept ones are finalized as
// the connection begins to close; a connection that stays open prepares them again.
int FinalizeOnClose(unsigned event, void* history, void*, void*) {
    if (event == SQLITE_TRACE_CLOSE) static_cast<ConnectionHistory*>(history)->Finalize();
    return 0;
}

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

void SetHistoryClock(std::function<QDateTime()> clock) { HistoryClock() = std::move(clock); }

void RegisterHistoryFunctions(sqlite3* db) {
    Q_UNUSED(kEveryConnection);
    auto* history = new ConnectionHistory;
    // The function owns what the history keeps: it goes when the connection closes, or when
    // the function is registered again.
    sqlite3_create_function_v2(db, kHistoryFunction, -1, SQLITE_UTF8 | SQLITE_INNOCUOUS, history,
                               &RecordChange, nullptr, nullptr, &DestroyHistory);
    sqlite3_commit_hook(db, &ForgetOnCommit, history);
    sqlite3_rollback_hook(db, &ForgetOnRollback, history);
    sqlite3_trace_v2(db, SQLITE_TRACE_CLOSE, &FinalizeOnClose, history);
}

QStringList HistoryColumns() {
    return {QStringLiteral("history_No"),     QStringLiteral("history_Time"),
            QStringLiteral("history_User"),   QStringLiteral("history_Table"),
            QStringLiteral("history_Key"),    QStringLiteral("history_Stu"),
            QStringLiteral("history_Old"),    QStringLiteral("history_New"),
            QStringLiteral("history_Change"), QStringLiteral("history_Hash")};
}

bool ChainHistoryFrom(sqlite3* db, qint64 from, FailureSink error) {
    return Rechain(db, from, error);
}

bool CheckHistoryChain(sqlite3* db, HistoryChain& chain, FailureSink error) {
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
                      const QJsonObject& values, FailureSink error) {
    const QByteArray now = QDateTime::fromSecsSinceEpoch(NowInSeconds())
                               .toString(base::Text(kDateTimeFormat))
                               .toUtf8();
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

bool HasHashColumn(sqlite3* db, FailureSink error) {
    bool found = false;
    Run(db, "select 1 from pragma_table_info('history_Form') where name = 'history_Hash'", {},
        error, [&](const Texts&) { found = true; });
    return found;
}

// A history written before the chain gets its column, and every entry it holds is chained as
// it stands: the chain vouches for what comes after, not for what was there before.
bool UpgradeToChain(sqlite3* db, FailureSink error) {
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

// A file whose history was made before the roles' changes were kept gets the roles' triggers.
bool UpgradeToRolesHistory(sqlite3* db, FailureSink error) {
    const QString trigger = TriggerName(kRolesShape, "insert");
    Failure failed;
    if (Exists(db, "trigger", trigger, failed)) return true;
    const bool ok = failed.Words().isEmpty() &&
                    InFileTransaction(
                        db, "BEGIN IMMEDIATE",
                        [&] {
                            return Exists(db, "trigger", trigger, failed) ||
                                   (failed.Words().isEmpty() &&
                                    ExecAll(db, TriggerStatementsOf(kRolesShape), failed));
                        },
                        failed);
    if (!ok) error = failed;
    return ok;
}

}  // namespace

bool UpgradeToHistory(sqlite3* db, FailureSink error) {
    if (Exists(db, "table", Table(), error))
        return UpgradeToChain(db, error) && UpgradeToRolesHistory(db, error);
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

bool SuspendHistory(sqlite3* db, FailureSink error) {
    QStringList statements;
    for (const HistoryShape& shape : kShapes)
        for (const char* event : {"delete", "insert"})
            statements
                << QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(TriggerName(shape, event));
    return ExecAll(db, statements, error);
}

bool ResumeHistory(sqlite3* db, FailureSink error) {
    return ExecAll(db, TriggerStatements(), error);
}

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

bool PruneFileHistory(sqlite3* db, const QString& day, qint64& removed, FailureSink error) {
    PreparedStatement stmt;
    if (!stmt.Prepare(db,
                      QStringLiteral("delete from %1 where history_Time < ?").arg(Table()).toUtf8(),
                      error) ||
        !stmt.BindTexts({day}, error))
        return false;
    if (sqlite3_step(stmt.get()) != SQLITE_DONE) {
        error = FileFailed(db);
        return false;
    }
    removed = sqlite3_changes64(db);
    return true;
}

}  // namespace data
