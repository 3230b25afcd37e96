/*
 * Limits a teacher to the rows of the classes given to them, by laying temporary views over the
 * tables under the tables' own names. NarrowFile asks NarrowingFor what holds for the current
 * operator; the answer is read from the role once and kept in a state shared by the whole process,
 * under a lock, with a generation number that rises when it changes. A connection whose own
 * generation differs gets its views made or dropped and its list of seen classes refilled. On the
 * file, writes to the score view pass through triggers into WriteThrough, which writes the real
 * table.
 */
#include "data/narrowing.h"

#include <sqlite3.h>

#include <mutex>

#include "data/connection.h"
#include "data/detail.h"
#include "data/failure.h"
#include "data/history.h"
#include "data/tables.h"

namespace data {

namespace {

// The narrowed tables and the rows each view shows, in the tables' own schema ({records}),
// the classes seen in {seen}. The rewards and the find's keys belong to a student, whose class
// says.
struct NarrowedTable {
    // Name of both the table and the view over it: a statement that names no schema finds the
    // temporary view first, so it needs no change to be narrowed.
    const char* name;
    const char* shown;
};
// The last two conditions name student_Form in {records}, the table itself and not the view over
// it. No view therefore depends on another, and their order here is free.
constexpr NarrowedTable kNarrowed[] = {
    {"class_Form", "class_NO in (select seen_Cla from {seen})"},
    {"student_Form", "student_Cla in (select seen_Cla from {seen})"},
    {"score_Form", "score_Cla in (select seen_Cla from {seen})"},
    {"class_Cour", "class_NO in (select seen_Cla from {seen})"},
    {"prize_Stud",
     "prize_Stu in (select student_NO from {records}.student_Form where student_Cla in (select "
     "seen_Cla from {seen}))"},
    {"find_Form",
     "find_Stu in (select student_NO from {records}.student_Form where student_Cla in (select "
     "seen_Cla from {seen}))"},
};
// The one table a teacher writes; on the file its view writes through triggers of its own.
constexpr auto kWrittenTable = "score_Form";
// Must be the column that score_Form's condition above tests: the triggers check a new row's class
// by it.
constexpr auto kClassOfWritten = "score_Cla";

// The functions the file's write triggers call (NarrowFile).
constexpr auto kRefuseFunction = "quillon_refuse";
constexpr auto kWriteFunction = "quillon_write";
constexpr auto kRefusal = "the row's class is not one given to the operator";
// The numbers are written into the triggers' text and come back as the second argument of
// WriteThrough, whose range check needs them to run without a gap from kInsert to kDelete.
enum WriteKind { kInsert = 0, kUpdate = 1, kDelete = 2 };

// The narrowing last worked out, with the database and operator it holds for. When `known` is
// false the role is read again at the next question; once `outside` is set it is not read any
// more. Take the lock for every access.
struct NarrowingState {
    std::mutex lock;
    QString database;
    QString user;
    bool known = false;
    bool outside = false;
    Narrowing now;
};

NarrowingState& State() {
    static NarrowingState state;
    return state;
}

QString SeenTable(bool server) {
    return server ? QStringLiteral("pg_temp.seen_Form") : QStringLiteral("temp.seen_Form");
}

// Ignores case and gives null for a name in neither list. WriteThrough answers null with an error;
// FileWriteTriggers relies on kWrittenTable being listed.
const TableShape* ShapeOf(const QString& name) {
    for (const auto* shapes : {&Tables(), &OwnTables()})
        for (const TableShape& shape : *shapes)
            if (name.compare(QLatin1String(shape.name), Qt::CaseInsensitive) == 0) return &shape;
    return nullptr;
}

// --- the file's writes through its views ---

// A statement inside a trigger may not name the main database's table, and the unqualified
// name finds the view again: the trigger hands the row to this function, which writes the
// table itself in a statement of its own on the same connection, within the same statement's
// transaction (the table's own triggers, the history among them, fire as for any write).
void WriteThrough(sqlite3_context* context, int argc, sqlite3_value** argv) {
    sqlite3* db = sqlite3_context_db_handle(context);
    const TableShape* shape =
        argc >= 2
            ? ShapeOf(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(argv[0]))))
            : nullptr;
    const int kind = argc >= 2 ? sqlite3_value_int(argv[1]) : -1;
    const int columns = shape ? static_cast<int>(shape->columns.size()) : 0;
    // After the table and the kind come the row's columns, and for an update the new row followed
    // by the old one. With 3 columns an insert or a delete has 2 + 3 arguments, an update 2 + 6;
    // another count means that trigger and shape disagree.
    const int given = kind == kUpdate ? 2 * columns : columns;
    if (!shape || kind < kInsert || kind > kDelete || argc != 2 + given) {
        sqlite3_result_error(context, "a write through a narrowed view of unknown shape", -1);
        return;
    }
    QStringList names;
    QStringList markers;
    QStringList same;
    // The old row's markers start after the new row's. With 3 columns an update sets from ?1 to ?3
    // and compares with ?4 to ?6, while a delete compares with ?1 to ?3.
    for (int c = 0; c < columns; ++c) {
        names << QStringLiteral("\"%1\"").arg(shape->columns.at(c));
        markers << QStringLiteral("?%1").arg(c + 1);
        // The very row the view showed: its bytes, a missing value as missing.
        same << QStringLiteral("\"%1\" IS ?%2 COLLATE BINARY")
                    .arg(shape->columns.at(c))
                    .arg((kind == kUpdate ? columns : 0) + c + 1);
    }
    const QString table = QStringLiteral("main.\"%1\"").arg(QLatin1String(shape->name));
    QString sql;
    if (kind == kInsert) {
        sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                  .arg(table, names.join(u','), markers.join(u','));
    } else if (kind == kUpdate) {
        QStringList set;
        for (int c = 0; c < columns; ++c) set << names.at(c) + u'=' + markers.at(c);
        sql = QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                  .arg(table, set.join(u','), same.join(QStringLiteral(" AND ")));
    } else {
        sql = QStringLiteral("DELETE FROM %1 WHERE %2")
                  .arg(table, same.join(QStringLiteral(" AND ")));
    }
    PreparedStatement statement;
    QString error;
    if (!statement.Prepare(db, sql.toUtf8(), error)) {
        sqlite3_result_error(context, sqlite3_errmsg(db), -1);
        // The code must follow the message, because sqlite3_result_error sets the code back to the
        // general SQLITE_ERROR. Passing the inner statement's code on lets the caller see a broken
        // constraint as one.
        sqlite3_result_error_code(context, sqlite3_extended_errcode(db));
        return;
    }
    // Binding the values as they came keeps their types: a number stays a number and a null stays
    // null.
    for (int v = 0; v < given; ++v) sqlite3_bind_value(statement.get(), v + 1, argv[2 + v]);
    if (sqlite3_step(statement.get()) != SQLITE_DONE) {
        sqlite3_result_error(context, sqlite3_errmsg(db), -1);
        sqlite3_result_error_code(context, sqlite3_extended_errcode(db));
        return;
    }
    sqlite3_result_null(context);
}

// A row of another class: the statement fails as one the operator may not make.
void Refuse(sqlite3_context* context, int, sqlite3_value**) {
    sqlite3_result_error(context, kRefusal, -1);
    sqlite3_result_error_code(context, SQLITE_AUTH);
}

// Insert and update look up the new row's class first, so moving a score from a seen class to an
// unseen one is refused, and so is a null class, which equals nothing. The old row needs no check:
// it comes from the view, which shows seen classes only.
QStringList FileWriteTriggers() {
    const TableShape* shape = ShapeOf(QLatin1String(kWrittenTable));
    // Lists "NEW.a,NEW.b" in the shape's order, the order in which WriteThrough counts its
    // arguments.
    const auto values = [&](const char* row) {
        QStringList list;
        for (const QString& column : shape->columns)
            list << QStringLiteral("%1.%2").arg(QLatin1String(row), column);
        return list.join(u',');
    };
    const QString refuse = QStringLiteral(
                               "SELECT %1() WHERE NOT EXISTS (SELECT 1 FROM temp.seen_Form WHERE "
                               "seen_Cla = NEW.%2);")
                               .arg(QLatin1String(kRefuseFunction), QLatin1String(kClassOfWritten));
    // Only %1 and %2 are filled here; the kind and the columns take %3 and %4 below, so that an
    // insert calls quillon_write('score_Form', 0, NEW...).
    const QString write = QStringLiteral("SELECT %1('%2', %3, %4);")
                              .arg(QLatin1String(kWriteFunction), QLatin1String(kWrittenTable));
    const QString trigger =
        QStringLiteral("CREATE TEMP TRIGGER %1_seen_%2 INSTEAD OF %3 ON %1 BEGIN %4 END")
            .arg(QLatin1String(kWrittenTable));
    // In each body the refusal stands before the write: its error ends the statement before the
    // row reaches the table.
    return {
        trigger.arg(QStringLiteral("insert"), QStringLiteral("INSERT"),
                    refuse + write.arg(kInsert).arg(values("NEW"))),
        trigger.arg(QStringLiteral("update"), QStringLiteral("UPDATE"),
                    refuse + write.arg(kUpdate).arg(values("NEW") + u',' + values("OLD"))),
        trigger.arg(QStringLiteral("delete"), QStringLiteral("DELETE"),
                    write.arg(kDelete).arg(values("OLD"))),
    };
}

// Makes the reader that NarrowingFor calls. `classes` left unset means no narrowing: there is no
// role table, no row for the user, or a role other than the teacher's. A teacher with no classes
// gets a list that is set but empty, and so sees no rows. The reader keeps the bare handle, so it
// must not outlive the connection.
RoleRead FileRoleRead(sqlite3* db) {
    return [db](const QString& user, std::optional<QStringList>& classes, QString& error) {
        classes.reset();
        PreparedStatement stands;
        if (!stands.Prepare(db,
                            "select count(*) from main.sqlite_master where type = 'table' and "
                            "name = 'role_Form' collate nocase",
                            error))
            return false;
        // A count gives one row even when it counts nothing, so any other result is a failure.
        if (sqlite3_step(stands.get()) != SQLITE_ROW) {
            error = FileFailed(db).Description();
            return false;
        }
        if (sqlite3_column_int(stands.get(), 0) == 0) return true;
        PreparedStatement role;
        if (!role.Prepare(db,
                          "select role_Name, role_Classes from main.role_Form where role_User = "
                          "? limit 1",
                          error) ||
            !role.BindTexts({user}, error))
            return false;
        const int rc = sqlite3_step(role.get());
        if (rc == SQLITE_DONE) return true;
        if (rc != SQLITE_ROW) {
            error = FileFailed(db).Description();
            return false;
        }
        const auto text = [&](int column) {
            return QString::fromUtf8(
                reinterpret_cast<const char*>(sqlite3_column_text(role.get(), column)));
        };
        if (text(0).trimmed() == QString::fromUtf8(kTeacherRole)) classes = ClassNumbers(text(1));
        return true;
    };
}

bool FillSeen(sqlite3* db, const QStringList& classes, FailureSink error) {
    if (!ExecAll(db, {QLatin1String(kNoClassSeen)}, error)) return false;
    for (const QString& number : classes) {
        PreparedStatement seen;
        if (!seen.Prepare(db, kSeenClass, error) || !seen.BindTexts({number}, error)) return false;
        // A class given twice is seen once.
        const int rc = sqlite3_step(seen.get());
        // The low byte is the basic code: a primary key conflict, 1555 in its extended form, comes
        // down to 19, SQLITE_CONSTRAINT. The key ignores case, so "a1" after "A1" is also passed
        // over.
        if (rc != SQLITE_DONE && (rc & 0xff) != SQLITE_CONSTRAINT) {
            error = FileFailed(db);
            return false;
        }
    }
    return true;
}

}  // namespace

// Gives the empty text for a table without a class column of its own, such as prize_Stud, whose
// rows reach a class through the student.
QString ClassColumnOf(const QString& table) {
    static const std::pair<const char*, const char*> kClassColumns[] = {
        {"class_Form", "class_NO"},
        {"student_Form", "student_Cla"},
        {"score_Form", kClassOfWritten},
        {"class_Cour", "class_NO"},
    };
    for (const auto& [name, column] : kClassColumns)
        if (table.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return QLatin1String(column);
    return {};
}

QStringList ClassNumbers(const QString& text) {
    QStringList numbers;
    // " 101, ,102," gives "101" and "102": the split drops the empty end, the trimmed test the
    // lone blank.
    for (const QString& number : text.split(u',', Qt::SkipEmptyParts))
        if (!number.trimmed().isEmpty()) numbers << number.trimmed();
    return numbers;
}

// Answers from the kept state when database and operator are the same. Otherwise the role is read
// without the lock, so that a slow read holds up nobody, and the result is stored under a second
// lock. Two threads may both read; the later one's result stays. A failed read leaves the state as
// it was.
bool NarrowingFor(const QString& database, const RoleRead& read, Narrowing& narrowing,
                  QString& error) {
    NarrowingState& state = State();
    const QString user = CurrentOperator().trimmed();
    {
        std::lock_guard<std::mutex> hold(state.lock);
        if (state.outside || (state.known && state.database == database && state.user == user)) {
            narrowing = state.now;
            return true;
        }
    }
    std::optional<QStringList> classes;
    // With no operator nothing is read and nothing is narrowed.
    if (!user.isEmpty() && !read(user, classes, error)) return false;
    std::lock_guard<std::mutex> hold(state.lock);
    // Tested again because NarrowNothing may have run during the read; its decision wins.
    if (!state.outside) {
        Narrowing next{classes.has_value(), classes.value_or(QStringList{}), state.now.generation};
        // The number rises only when the outcome differs: classes 101 becoming 101 and 102 turn
        // generation 4 into 5, while another operator with the same classes stays at 4 and
        // connections keep what they have.
        if (next.narrowed != state.now.narrowed || next.classes != state.now.classes)
            ++next.generation;
        state.now = next;
        state.database = database;
        state.user = user;
        state.known = true;
    }
    narrowing = state.now;
    return true;
}

// Takes a role that was read elsewhere and, if it differs from the one kept for this same
// operator, only marks the state as unknown. The next NarrowingFor reads it anew and raises the
// generation.
void NoteRoleRead(const QString& user, const std::optional<QStringList>& classes) {
    NarrowingState& state = State();
    std::lock_guard<std::mutex> hold(state.lock);
    if (state.known && state.user == user.trimmed() &&
        (state.now.narrowed != classes.has_value() ||
         state.now.classes != classes.value_or(QStringList{})))
        state.known = false;
}

// Reads no role itself: it tells what the last NarrowingFor or NarrowNothing left.
bool SomeClassesOnly() {
    NarrowingState& state = State();
    std::lock_guard<std::mutex> hold(state.lock);
    return state.now.narrowed;
}

// Ends narrowing for the rest of the process, as nothing here clears `outside`. The raised
// generation makes a connection that still has views drop them at its next NarrowFile.
void NarrowNothing() {
    NarrowingState& state = State();
    std::lock_guard<std::mutex> hold(state.lock);
    state.outside = true;
    if (state.now.narrowed) state.now = {false, {}, state.now.generation + 1};
}

QStringList NarrowingStatements(bool server, const QString& schema) {
    const QString seen = SeenTable(server);
    // The table comes first because the views name it. Its collation makes the triggers'
    // comparison of seen_Cla with the new row's class ignore case, as the key does.
    QStringList statements = {
        QStringLiteral("CREATE TEMP TABLE seen_Form (seen_Cla %1 PRIMARY KEY)")
            .arg(server ? QStringLiteral("text COLLATE %1.quillon_nocase").arg(schema)
                        : QStringLiteral("TEXT COLLATE NOCASE"))};
    for (const NarrowedTable& table : kNarrowed) {
        // For score_Form on the file this reads: SELECT * FROM main.score_Form WHERE score_Cla in
        // (select seen_Cla from temp.seen_Form). On the server the check option refuses a written
        // row that the view would not show.
        statements << QStringLiteral("CREATE TEMP VIEW %1 AS SELECT * FROM %2.%1 WHERE %3%4")
                          .arg(QLatin1String(table.name), schema,
                               QString::fromLatin1(table.shown)
                                   .replace(QStringLiteral("{records}"), schema)
                                   .replace(QStringLiteral("{seen}"), seen),
                               server ? QStringLiteral(" WITH CASCADED CHECK OPTION") : QString());
    }
    // SQLite takes no write to a view without such a trigger, so on the file the other narrowed
    // views can only be read.
    if (!server) statements << FileWriteTriggers();
    return statements;
}

QStringList UnnarrowingStatements(bool server) {
    // The views go first: each depends on the table of the classes seen. The file's triggers
    // go with their view.
    QStringList statements;
    for (const NarrowedTable& table : kNarrowed)
        statements << QStringLiteral("DROP VIEW IF EXISTS %1.%2")
                          .arg(server ? QStringLiteral("pg_temp") : QStringLiteral("temp"),
                               QLatin1String(table.name));
    // IF EXISTS here and above lets the list run on a connection that has only some of these
    // objects.
    statements << QStringLiteral("DROP TABLE IF EXISTS %1").arg(SeenTable(server));
    return statements;
}

// Brings one connection in line with the current narrowing. When the generations agree it returns
// at once, so asking often costs little.
bool NarrowFile(Connection& connection, const QString& connectionText, FailureSink error) {
    sqlite3* db = connection.handle();
    Narrowing wanted;
    QString unread;
    if (!NarrowingFor(connectionText, FileRoleRead(db), wanted, unread)) {
        error = Failure(unread);
        return false;
    }
    ConnectionNarrowing& state = connection.Narrowed();
    if (state.generation == wanted.generation) return true;
    if (wanted.narrowed && !state.views) {
        // SQLite functions belong to a connection, so each narrowed one needs its own. The -1
        // allows any number of arguments, since the count depends on the table's columns and the
        // kind of write; WriteThrough checks it.
        sqlite3_create_function_v2(db, kRefuseFunction, 0, SQLITE_UTF8, nullptr, &Refuse, nullptr,
                                   nullptr, nullptr);
        sqlite3_create_function_v2(db, kWriteFunction, -1, SQLITE_UTF8, nullptr, &WriteThrough,
                                   nullptr, nullptr, nullptr);
        // What was prepared before read the tables, and would go on reading them.
        connection.Prepared().Clear();
        if (!ExecAll(db, NarrowingStatements(false, QStringLiteral("main")), error)) return false;
        state.views = true;
    } else if (!wanted.narrowed && state.views) {
        connection.Prepared().Clear();
        if (!ExecAll(db, UnnarrowingStatements(false), error)) return false;
        state.views = false;
    }
    // Also runs when the views already stand: if only the classes changed, the views stay and just
    // their list is replaced.
    if (wanted.narrowed && !FillSeen(db, wanted.classes, error)) return false;
    // Set last, so that after a failure the numbers still differ and the next call tries again.
    state.generation = wanted.generation;
    return true;
}

}  // namespace data
