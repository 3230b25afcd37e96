#include "data/find.h"

#include <libpq-fe.h>
#include <sqlite3.h>

#include <QHash>
#include <QSet>
#include <algorithm>
#include <optional>
#include <vector>

#include "base/text.h"
#include "data/connection.h"
#include "data/detail.h"
#include "data/gate.h"
#include "data/pgconnection.h"
#include "data/pinyin.h"
#include "data/schema.h"

namespace data {

namespace {

// What the file's insert trigger calls with the new row's number and name.
constexpr auto kFindFunction = "quillon_find";
// Students marked in one transaction by the filler: a short one, so that no desk's write
// waits for long.
constexpr int kStudentsPerBatch = 500;
// A batch that collides with another desk's write on a server runs again, this many times.
constexpr int kServerRuns = 5;

// A student removed takes its keys; another row of the same number (which no window writes,
// but an old file may hold) waits for its keys again.
constexpr auto kRemoved =
    "DELETE FROM find_Form WHERE find_Stu = OLD.student_NO; INSERT INTO find_Form (find_Stu) "
    "SELECT student_NO FROM student_Form WHERE student_NO = OLD.student_NO LIMIT 1;";

const char* const kFileStatements[] = {
    "CREATE INDEX find_Form_find_Key ON find_Form (find_Key, find_Rank, find_Stu)",
    "CREATE INDEX find_Form_find_Stu ON find_Form (find_Stu)",
    "CREATE TRIGGER student_Form_find_insert AFTER INSERT ON student_Form BEGIN SELECT "
    "quillon_find(NEW.student_NO, NEW.student_Name); END",
    "CREATE TRIGGER student_Form_find_delete AFTER DELETE ON student_Form BEGIN %1 END",
    // No window changes a row in place; a row changed from outside waits for its keys.
    "CREATE TRIGGER student_Form_find_update AFTER UPDATE OF student_NO, student_Name ON "
    "student_Form BEGIN %1 DELETE FROM find_Form WHERE find_Stu = NEW.student_NO; INSERT INTO "
    "find_Form (find_Stu) VALUES (NEW.student_NO); END",
};

// The server's trigger cannot reach ICU: a new row waits for its keys, which this program
// writes (FillServerFindKeys, FillFindKeys).
const char* const kServerStatements[] = {
    "CREATE INDEX IF NOT EXISTS find_Form_find_Key ON find_Form (find_Key, find_Rank, find_Stu)",
    "CREATE INDEX IF NOT EXISTS find_Form_find_Stu ON find_Form (find_Stu)",
    "CREATE OR REPLACE FUNCTION quillon_find_student() RETURNS trigger LANGUAGE plpgsql AS $$ "
    "DECLARE written text := coalesce(current_setting('quillon.find_written', true), ''); "
    "BEGIN IF TG_OP <> 'INSERT' THEN %1 END IF; IF TG_OP <> 'DELETE' THEN INSERT INTO find_Form "
    "(find_Stu) VALUES (NEW.student_NO); IF length(written) < %2 THEN PERFORM "
    "set_config('quillon.find_written', written || NEW.student_NO || chr(31), true); END IF; "
    "END IF; RETURN NULL; END $$",
    "CREATE OR REPLACE TRIGGER student_Form_find AFTER INSERT OR DELETE OR UPDATE OF student_NO, "
    "student_Name ON student_Form FOR EACH ROW EXECUTE FUNCTION quillon_find_student()",
};

// Every student waiting for its keys; the marks go by the index of the keys.
constexpr auto kCountWaiting =
    "select count(*) from (select distinct find_Stu from find_Form where find_Key is null) w";
constexpr auto kWaitingFile =
    "select w.find_Stu, s.student_Name from (select distinct find_Stu from find_Form where "
    "find_Key is null limit ?) w left join student_Form s on s.student_NO = w.find_Stu";
// The students the running transaction wrote, as its trigger noted them in a setting of the
// transaction's own: no other desk's rows are read, so that two desks adding at once never
// collide over the marks.
constexpr auto kWrittenInTransaction = "select current_setting('quillon.find_written', true)";
// How long the note grows; a transaction that wrote more (a large import) finds its own marks
// by the rows' transaction instead.
constexpr int kWrittenNoteLength = 20000;
constexpr auto kWaitingOfTransaction =
    "select w.find_Stu, s.student_Name from (select distinct find_Stu from find_Form where "
    "find_Key is null and xmin = pg_current_xact_id()::xid limit $1) w left join student_Form s "
    "on s.student_NO = w.find_Stu";
constexpr auto kNamesOfStudents =
    "select student_NO, student_Name from student_Form where student_NO = any($1::text[])";
constexpr auto kWaitingServer =
    "select w.find_Stu, s.student_Name from (select distinct find_Stu from find_Form where "
    "find_Key is null limit $1) w left join student_Form s on s.student_NO = w.find_Stu";

// The students one of whose keys starts with the typed text: ?1 the text, ?2 the first text
// past its range, ?3 how many to show. Each student once at its best rank; the count of all
// of them beside the best few.
constexpr auto kFindFile =
    "with g as (select find_Stu as stu, min(find_Rank) as r from find_Form where find_Key >= ?1 "
    "and find_Key < ?2 group by find_Stu), t as (select stu, r, count(*) over () as total from g "
    "order by r, stu limit ?3) select t.total, s.student_NO, s.student_Name, s.student_Sex, "
    "s.student_Cla, c.class_Name, s.student_Tel from t join student_Form s on s.student_NO = "
    "t.stu left join class_Form c on c.class_NO = s.student_Cla order by t.r, t.stu";
constexpr auto kFindServer =
    "with g as (select find_Stu as stu, min(find_Rank) as r from find_Form where find_Key >= $1 "
    "and find_Key < $2 group by find_Stu), t as (select stu, r, count(*) over () as total from g "
    "order by r, stu limit $3::integer) select t.total, s.student_NO, s.student_Name, "
    "s.student_Sex, s.student_Cla, c.class_Name, s.student_Tel from t join student_Form s on "
    "s.student_NO = t.stu left join class_Form c on c.class_NO = s.student_Cla order by t.r, t.stu";
// Typed digits: the students whose number holds them (?1), the exact number first, then by
// number, ?2 of them with the count of all. The numbers are read from their index alone; only
// the few shown are read whole. (The first digit holds in almost every number: grouping them
// with the keys' matches would sort the whole school.)
constexpr auto kFindNumberFile =
    "with n as (select student_NO as stu from student_Form where instr(student_NO, ?1) > 0), t "
    "as (select stu from n order by stu <> ?1, stu limit ?2) select (select count(*) from n), "
    "s.student_NO, s.student_Name, s.student_Sex, s.student_Cla, c.class_Name, s.student_Tel "
    "from t join student_Form s on s.student_NO = t.stu left join class_Form c on c.class_NO = "
    "s.student_Cla order by t.stu <> ?1, t.stu";
constexpr auto kFindNumberServer =
    "with n as (select student_NO as stu from student_Form where strpos(student_NO COLLATE \"C\", "
    "$1) > 0), t as (select stu from n order by stu <> $1, stu limit $2::integer) select (select "
    "count(*) from n), s.student_NO, s.student_Name, s.student_Sex, s.student_Cla, c.class_Name, "
    "s.student_Tel from t join student_Form s on s.student_NO = t.stu left join class_Form c on "
    "c.class_NO = s.student_Cla order by t.stu <> $1, t.stu";

// Whether the typed text (as the keys are written) is digits only: a part of a number.
bool IsNumberText(const QString& text) {
    if (text.isEmpty()) return false;
    for (const QChar c : text)
        if (c < u'0' || c > u'9') return false;
    return true;
}

QString Removed() { return QString::fromLatin1(kRemoved); }

// --- the file ---

bool Step(sqlite3* db, sqlite3_stmt* stmt, FailureSink error) {
    const int rc = sqlite3_step(stmt);
    sqlite3_reset(stmt);
    if (rc == SQLITE_DONE || rc == SQLITE_ROW) return true;
    error = FileFailed(db);
    return false;
}

void BindText(sqlite3_stmt* stmt, int index, const QByteArray& text) {
    sqlite3_bind_text(stmt, index, text.constData(), static_cast<int>(text.size()),
                      SQLITE_TRANSIENT);
}

// Writes the keys of one name of the student `number` through `insert`.
bool InsertKeys(sqlite3* db, sqlite3_stmt* insert, const QByteArray& number, const QString& name,
                FailureSink error) {
    for (const FindKey& key : FindKeysOfName(name)) {
        BindText(insert, 1, number);
        BindText(insert, 2, key.key.toUtf8());
        sqlite3_bind_int(insert, 3, static_cast<int>(key.place));
        if (!Step(db, insert, error)) return false;
    }
    return true;
}

constexpr auto kInsertKey =
    "insert into find_Form (find_Stu, find_Key, find_Rank) values (?, ?, ?)";

// Called by the insert trigger in the statement that adds the student.
void WriteKeysOfRow(sqlite3_context* context, int argc, sqlite3_value** argv) {
    sqlite3* db = sqlite3_context_db_handle(context);
    const auto text = [&](int i) {
        if (i >= argc || sqlite3_value_type(argv[i]) == SQLITE_NULL) return QByteArray();
        return QByteArray(reinterpret_cast<const char*>(sqlite3_value_text(argv[i])),
                          sqlite3_value_bytes(argv[i]));
    };
    PreparedStatement insert;
    QString error;
    if (!insert.Prepare(db, kInsertKey, error) ||
        !InsertKeys(db, insert.get(), text(0), QString::fromUtf8(text(1)), error)) {
        const QByteArray message = error.toUtf8();
        sqlite3_result_error(context, message.constData(), static_cast<int>(message.size()));
        return;
    }
    sqlite3_result_null(context);
}

int RegisterOnOpen(sqlite3* db, const char**, const sqlite3_api_routines*) {
    RegisterFindFunctions(db);
    return SQLITE_OK;
}

// Every connection the process opens gets the function, the data layer's own and the raw
// ones of the program's tools alike.
const bool kEveryConnection =
    sqlite3_auto_extension(reinterpret_cast<void (*)()>(&RegisterOnOpen)) == SQLITE_OK;

// A waiting student and its name (nothing when the row went meanwhile).
struct Waiting {
    QString number;
    std::optional<QString> name;
};

// The waiting students' keys through one engine: the file's or a server's.
class KeyStore {
  public:
    virtual ~KeyStore() = default;
    virtual bool Begin(FailureSink error) = 0;
    virtual bool Commit(FailureSink error) = 0;
    virtual void Rollback() = 0;
    virtual bool Collided() const { return false; }
    virtual qint64 CountWaiting(FailureSink error) = 0;
    virtual bool ReadWaiting(int limit, std::vector<Waiting>& waiting, FailureSink error) = 0;
    // Replaces every row of the students `numbers` by the keys of their names.
    virtual bool Replace(const QStringList& numbers, const std::vector<Waiting>& names,
                         FailureSink error) = 0;
};

class FileKeys : public KeyStore {
  public:
    explicit FileKeys(sqlite3* db) : db_(db) {}
    bool Begin(FailureSink error) override {
        return ExecAll(db_, {QStringLiteral("BEGIN IMMEDIATE")}, error);
    }
    bool Commit(FailureSink error) override {
        return ExecAll(db_, {QStringLiteral("COMMIT")}, error);
    }
    void Rollback() override {
        QString ignored;
        ExecAll(db_, {QStringLiteral("ROLLBACK")}, ignored);
    }
    qint64 CountWaiting(FailureSink error) override {
        PreparedStatement stmt;
        if (!stmt.Prepare(db_, kCountWaiting, error)) return -1;
        if (sqlite3_step(stmt.get()) != SQLITE_ROW) {
            error = FileFailed(db_);
            return -1;
        }
        return sqlite3_column_int64(stmt.get(), 0);
    }
    bool ReadWaiting(int limit, std::vector<Waiting>& waiting, FailureSink error) override {
        PreparedStatement stmt;
        if (!stmt.Prepare(db_, kWaitingFile, error) ||
            !stmt.BindTexts({QString::number(limit)}, error))
            return false;
        int rc;
        while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
            const auto* number = reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), 0));
            const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), 1));
            waiting.push_back(
                {QString::fromUtf8(number),
                 name ? std::optional<QString>(QString::fromUtf8(name)) : std::nullopt});
        }
        if (rc == SQLITE_DONE) return true;
        error = FileFailed(db_);
        return false;
    }
    bool Replace(const QStringList& numbers, const std::vector<Waiting>& names,
                 FailureSink error) override {
        PreparedStatement remove;
        PreparedStatement insert;
        if (!remove.Prepare(db_, "delete from find_Form where find_Stu = ?", error) ||
            !insert.Prepare(db_, kInsertKey, error))
            return false;
        for (const QString& number : numbers) {
            BindText(remove.get(), 1, number.toUtf8());
            if (!Step(db_, remove.get(), error)) return false;
        }
        for (const Waiting& row : names)
            if (row.name && !InsertKeys(db_, insert.get(), row.number.toUtf8(), *row.name, error))
                return false;
        return true;
    }

  private:
    sqlite3* db_;
};

// --- the server ---

// A text array in the server's literal form.
QByteArray ArrayLiteral(const QStringList& texts) {
    QByteArray literal = "{";
    for (qsizetype i = 0; i < texts.size(); ++i) {
        if (i > 0) literal += ',';
        literal += '"';
        for (const char c : texts[i].toUtf8()) {
            if (c == '"' || c == '\\') literal += '\\';
            literal += c;
        }
        literal += '"';
    }
    return literal + '}';
}

class ServerKeys : public KeyStore {
  public:
    // `own`: the store begins and ends its transactions itself.
    ServerKeys(pg_conn* conn, bool own) : conn_(conn), own_(own) {}
    bool Begin(FailureSink error) override {
        collided_ = false;
        return !own_ || Run("BEGIN ISOLATION LEVEL SERIALIZABLE", {}, error);
    }
    bool Commit(FailureSink error) override { return !own_ || Run("COMMIT", {}, error); }
    void Rollback() override {
        if (own_) PQclear(PQexec(conn_, "ROLLBACK"));
    }
    bool Collided() const override { return collided_; }
    qint64 CountWaiting(FailureSink error) override {
        ServerResult result = Query(kCountWaiting, {}, error);
        return result ? QByteArray(PQgetvalue(result.get(), 0, 0)).toLongLong() : -1;
    }
    bool ReadWaiting(int limit, std::vector<Waiting>& waiting, FailureSink error) override {
        ServerResult result = Query(WaitingStatement(), {QByteArray::number(limit)}, error);
        if (!result) return false;
        for (int r = 0; r < PQntuples(result.get()); ++r)
            waiting.push_back(
                {QString::fromUtf8(PQgetvalue(result.get(), r, 0)),
                 PQgetisnull(result.get(), r, 1)
                     ? std::nullopt
                     : std::optional<QString>(QString::fromUtf8(PQgetvalue(result.get(), r, 1)))});
        return true;
    }
    bool Replace(const QStringList& numbers, const std::vector<Waiting>& names,
                 FailureSink error) override {
        QStringList students, keys, ranks;
        for (const Waiting& row : names) {
            if (!row.name) continue;
            for (const FindKey& key : FindKeysOfName(*row.name)) {
                students << row.number;
                keys << key.key;
                ranks << QString::number(static_cast<int>(key.place));
            }
        }
        return Run("delete from find_Form where find_Stu = any($1::text[])",
                   {ArrayLiteral(numbers)}, error) &&
               Run("insert into find_Form (find_Stu, find_Key, find_Rank) select * from "
                   "unnest($1::text[], $2::text[], $3::integer[])",
                   {ArrayLiteral(students), ArrayLiteral(keys), ArrayLiteral(ranks)}, error);
    }

  protected:
    virtual const char* WaitingStatement() const { return kWaitingServer; }
    virtual ServerResult Query(const char* sql, const std::vector<QByteArray>& values,
                               FailureSink error) {
        std::vector<const char*> texts;
        for (const QByteArray& value : values) texts.push_back(value.constData());
        ServerResult result(PQexecParams(conn_, sql, static_cast<int>(texts.size()), nullptr,
                                         texts.data(), nullptr, nullptr, 0));
        if (ServerSucceeded(conn_, result.get(), error)) return result;
        const char* state = result ? PQresultErrorField(result.get(), PG_DIAG_SQLSTATE) : nullptr;
        collided_ = state && qstrcmp(state, "40001") == 0;
        return nullptr;
    }
    bool Run(const char* sql, const std::vector<QByteArray>& values, FailureSink error) {
        return Query(sql, values, error) != nullptr;
    }

    pg_conn* conn_;
    bool own_;
    bool collided_ = false;
};

bool FillBatch(KeyStore& store, int& students, FailureSink error);

// The same inside a transaction of the data layer's own, whose every step runs again when it
// is run again.
class TransactionKeys : public ServerKeys {
  public:
    explicit TransactionKeys(ServerConnection& server)
        : ServerKeys(nullptr, false), server_(server) {}

    // The keys of the students this transaction wrote.
    bool WriteWritten(FailureSink error) {
        ServerResult written = Query(kWrittenInTransaction, {}, error);
        if (!written) return false;
        const QString note = QString::fromUtf8(PQgetvalue(written.get(), 0, 0));
        if (note.size() >= kWrittenNoteLength) {
            ownMarks_ = true;
            int students = 0;
            do {
                if (!FillBatch(*this, students, error)) return false;
            } while (students > 0);
            return true;
        }
        QStringList numbers;
        for (const QString& number : note.split(QChar(0x1f), Qt::SkipEmptyParts))
            if (!numbers.contains(number)) numbers << number;
        if (numbers.isEmpty()) return true;
        ServerResult rows = Query(kNamesOfStudents, {ArrayLiteral(numbers)}, error);
        if (!rows) return false;
        std::vector<Waiting> names;
        for (int r = 0; r < PQntuples(rows.get()); ++r)
            names.push_back({QString::fromUtf8(PQgetvalue(rows.get(), r, 0)),
                             QString::fromUtf8(PQgetvalue(rows.get(), r, 1))});
        return Replace(numbers, names, error);
    }

  private:
    ServerResult Query(const char* sql, const std::vector<QByteArray>& values,
                       FailureSink error) override {
        ServerValues texts(values.begin(), values.end());
        return server_.Exec(sql, texts, error);
    }

    const char* WaitingStatement() const override {
        return ownMarks_ ? kWaitingOfTransaction : kWaitingServer;
    }

    ServerConnection& server_;
    bool ownMarks_ = false;
};

// One batch of waiting students: read, their keys written, each once.
bool FillBatch(KeyStore& store, int& students, FailureSink error) {
    std::vector<Waiting> waiting;
    if (!store.ReadWaiting(kStudentsPerBatch, waiting, error)) return false;
    QStringList numbers;
    QSet<QString> seen;
    for (const Waiting& row : waiting)
        if (!seen.contains(row.number)) {
            seen.insert(row.number);
            numbers << row.number;
        }
    students = static_cast<int>(numbers.size());
    return numbers.isEmpty() || store.Replace(numbers, waiting, error);
}

// Every waiting student, a transaction per batch (or all inside the caller's).
bool FillAll(KeyStore& store, const std::function<bool(qint64, qint64)>& progress,
             FailureSink error) {
    const qint64 total = store.CountWaiting(error);
    if (total < 0) return false;
    qint64 done = 0;
    for (int runs = 0;;) {
        int students = 0;
        if (!store.Begin(error)) return false;
        if (!FillBatch(store, students, error) || !store.Commit(error)) {
            const bool again = store.Collided() && ++runs < kServerRuns;
            store.Rollback();
            if (again) continue;
            return false;
        }
        runs = 0;
        if (students == 0) return true;
        done += students;
        if (progress && !progress(std::min(done, total), std::max(done, total))) return true;
    }
}

}  // namespace

QStringList FindStatements() {
    Q_UNUSED(kEveryConnection);
    QStringList statements;
    for (const char* statement : kFileStatements)
        statements << QString::fromLatin1(statement).replace(QStringLiteral("%1"), Removed());
    return statements;
}

QStringList ServerFindStatements() {
    QStringList statements;
    for (const char* statement : kServerStatements)
        statements << QString::fromLatin1(statement)
                          .replace(QStringLiteral("%1"), Removed())
                          .replace(QStringLiteral("%2"), QString::number(kWrittenNoteLength));
    return statements;
}

void RegisterFindFunctions(sqlite3* db) {
    sqlite3_create_function_v2(db, kFindFunction, 2, SQLITE_UTF8 | SQLITE_INNOCUOUS, nullptr,
                               &WriteKeysOfRow, nullptr, nullptr, nullptr);
}

namespace {

QByteArray ColumnBytes(sqlite3_stmt* stmt, int column) {
    return QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(stmt, column)),
                      sqlite3_column_bytes(stmt, column));
}

// The keys the trigger writes for the names of one number's students, in a comparable order.
std::vector<std::pair<QByteArray, qint64>> KeysOfNames(const QStringList& names) {
    std::vector<std::pair<QByteArray, qint64>> keys;
    for (const QString& name : names)
        for (const FindKey& key : FindKeysOfName(name))
            keys.emplace_back(key.key.toUtf8(), static_cast<qint64>(key.place));
    std::sort(keys.begin(), keys.end());
    return keys;
}

// Whether the file's keys are exactly those its trigger writes for its students, row for row
// (every key of each student's name with its place, nothing else, no student waiting). The
// keys are read in the order they were written, where each student's stand together, as the
// program writes them; a student's keys in more than one place count as a difference.
bool FindKeysAreTheStudents(sqlite3* db, bool& same, FailureSink error) {
    same = false;
    PreparedStatement students;
    PreparedStatement keys;
    if (!students.Prepare(
            db, "select student_NO, student_Name from main.student_Form order by rowid", error) ||
        !keys.Prepare(db,
                      "select find_Stu, find_Key, find_Rank, typeof(find_Stu) = 'text' and "
                      "typeof(find_Key) = 'text' and typeof(find_Rank) = 'integer' from "
                      "main.find_Form order by rowid",
                      error))
        return false;
    QHash<QByteArray, QStringList> names;
    int rc;
    while ((rc = sqlite3_step(students.get())) == SQLITE_ROW)
        names[ColumnBytes(students.get(), 0)] << QString::fromUtf8(ColumnBytes(students.get(), 1));
    if (rc != SQLITE_DONE) {
        error = FileFailed(db);
        return false;
    }
    QSet<QByteArray> keyed;
    std::optional<QByteArray> number;
    std::vector<std::pair<QByteArray, qint64>> held;
    // The run of one number's keys just read against the keys of its students' names.
    const auto runMatches = [&] {
        if (!number) return true;
        if (keyed.contains(*number)) return false;
        keyed.insert(*number);
        std::sort(held.begin(), held.end());
        return held == KeysOfNames(names.value(*number));
    };
    while ((rc = sqlite3_step(keys.get())) == SQLITE_ROW) {
        if (sqlite3_column_int(keys.get(), 3) == 0) return true;
        const QByteArray stu = ColumnBytes(keys.get(), 0);
        if (number != stu) {
            if (!runMatches()) return true;
            number = stu;
            held.clear();
        }
        held.emplace_back(ColumnBytes(keys.get(), 1), sqlite3_column_int64(keys.get(), 2));
    }
    if (rc != SQLITE_DONE) {
        error = FileFailed(db);
        return false;
    }
    if (!runMatches()) return true;
    // A student without keys has a name that gives none.
    for (auto student = names.cbegin(); student != names.cend(); ++student)
        if (!keyed.contains(student.key()) && !KeysOfNames(student.value()).empty()) return true;
    same = true;
    return true;
}

}  // namespace

bool SetFindKeysFromStudents(sqlite3* db, FailureSink error) {
    bool same = false;
    if (!FindKeysAreTheStudents(db, same, error)) return false;
    if (same) return true;
    QStringList drops;
    QStringList makes;
    PreparedStatement indexes;
    if (!indexes.Prepare(db,
                         "select name, sql from main.sqlite_master where type = 'index' and "
                         "tbl_name = ? and sql is not null",
                         error) ||
        !indexes.BindTexts({QLatin1String(kFindTable)}, error))
        return false;
    while (sqlite3_step(indexes.get()) == SQLITE_ROW) {
        drops << QStringLiteral("DROP INDEX main.\"%1\"")
                     .arg(QString::fromUtf8(ColumnBytes(indexes.get(), 0)));
        makes << QString::fromUtf8(ColumnBytes(indexes.get(), 1));
    }
    PreparedStatement students;
    PreparedStatement insert;
    if (!ExecAll(db, QStringList{QStringLiteral("DELETE FROM main.find_Form")} + drops, error) ||
        !students.Prepare(
            db, "select student_NO, student_Name from main.student_Form order by rowid", error) ||
        !insert.Prepare(db, kInsertKey, error))
        return false;
    int rc;
    while ((rc = sqlite3_step(students.get())) == SQLITE_ROW)
        if (!InsertKeys(db, insert.get(), ColumnBytes(students.get(), 0),
                        QString::fromUtf8(ColumnBytes(students.get(), 1)), error))
            return false;
    if (rc != SQLITE_DONE) {
        error = FileFailed(db);
        return false;
    }
    return ExecAll(db, makes, error);
}

bool FillServerFindKeys(pg_conn* conn, FailureSink error) {
    ServerKeys store(conn, false);
    return FillAll(store, {}, error);
}

bool WritesStudents(const QByteArray& sql) {
    const QByteArray lower = sql.left(200).toLower();
    return lower.contains("student_form") && !lower.trimmed().startsWith("select");
}

void WriteFindKeysOfTransaction(ServerConnection& server) {
    QString error;
    if (!server.Exec("SAVEPOINT quillon_find", {}, error)) return;
    // The find's table through its index of students: its statistics may say it holds a few
    // rows while this transaction (an import) has added thousands, and each batch's delete
    // would then read the whole table.
    QString ignored;
    server.Exec("SET LOCAL enable_seqscan = off", {}, ignored);
    TransactionKeys store(server);
    const bool ok = store.WriteWritten(error);
    server.Exec("RESET enable_seqscan", {}, ignored);
    server.Exec(ok ? "RELEASE SAVEPOINT quillon_find" : "ROLLBACK TO SAVEPOINT quillon_find", {},
                ignored);
}

FindTarget FindTargetOf(const StatementTarget& database) {
    FindTarget target;
    target.server = !database.HasFile();
    const QString& text = database.connectionText;
    if (!target.server) {
        const QString password = QStringLiteral(";PWD=");
        const qsizetype at = text.indexOf(password);
        target.where = database.file;
        target.password = at < 0 ? QString() : text.mid(at + password.size());
        return target;
    }
    ServerParts parts;
    if (ParseServerConnectionText(text, parts)) {
        target.where = parts.server;
        target.password = parts.password;
    }
    return target;
}

qint64 StudentsWithoutFindKeys(sqlite3* db, FailureSink error) {
    return FileKeys(db).CountWaiting(error);
}

qint64 StudentsWithoutFindKeys(ServerConnection& server, FailureSink error) {
    ServerResult result = server.Exec(kCountWaiting, {}, error);
    return result ? QByteArray(PQgetvalue(result.get(), 0, 0)).toLongLong() : -1;
}

bool FillFindKeys(const FindTarget& target,
                  const std::function<bool(qint64 done, qint64 total)>& progress,
                  FailureSink error) {
    if (target.server) {
        pg_conn* conn = OpenServer({target.where, target.password}, error);
        if (!conn) return false;
        ServerKeys store(conn, true);
        const bool ok = FillAll(store, progress, error);
        PQfinish(conn);
        return ok;
    }
    sqlite3* db = OpenFile(target.where, false, error);
    if (!db) return false;
    bool ok = PasswordOpensGate(db, target.password, error);
    if (ok) {
        FileKeys store(db);
        ok = FillAll(store, progress, error);
    }
    sqlite3_close_v2(db);
    return ok;
}

QByteArray FindStatement(bool server, const QString& typed) {
    if (IsNumberText(FindTextOf(typed))) return server ? kFindNumberServer : kFindNumberFile;
    return server ? kFindServer : kFindFile;
}

QStringList FindValues(const QString& typed, int limit) {
    const QString text = FindTextOf(typed);
    if (IsNumberText(text)) return {text, QString::number(limit)};
    return {text, PastPrefix(text), QString::number(limit)};
}

}  // namespace data
