#include "data/schema.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>

#include "base/text.h"
#include "data/connection.h"
#include "data/dates.h"
#include "data/detail.h"
#include "data/failure.h"
#include "data/find.h"
#include "data/gate.h"
#include "data/history.h"
#include "data/signins.h"

namespace data {

namespace {

// Text columns ignore letter case in comparisons, as the screens expect of every lookup.
constexpr auto kText = "TEXT COLLATE NOCASE";
// The name a new database is made under until it is complete.
constexpr auto kPartialSuffix = ".creating";

// The file's type of each kind of column.
const char* FileType(ColumnKind kind) {
    switch (kind) {
        case ColumnKind::Date:
            return "DATE";
        case ColumnKind::DateTime:
            return "DATETIME";
        case ColumnKind::Key:
            return "TEXT COLLATE BINARY";
        case ColumnKind::Count:
            return "INTEGER";
        case ColumnKind::Text:
            break;
    }
    return kText;
}

QString CreateStatement(const TableShape& shape) {
    QStringList columns;
    for (qsizetype c = 0; c < shape.columns.size(); ++c)
        columns << shape.columns.at(c) + u' ' + QLatin1String(FileType(shape.kinds.at(c)));
    return QStringLiteral("CREATE TABLE %1 (%2)")
        .arg(QLatin1String(shape.name), columns.join(QStringLiteral(", ")));
}

// Non-unique indexes on the columns the screens look rows up by. Each holds one column, so
// rows with equal keys come back in the order they were written and no list changes its
// order; a lookup on several columns narrows by one index and checks the rest.
// Without statistics the planner takes any index of a lookup on several columns, and one on
// the course of a score reads 50,000 rows where the student's reads 20. The figures, the
// rows of a table and the rows per key of a large school, tell it which keys are strong. A
// later ANALYZE replaces them with the file's own.
const std::vector<IndexShape> kIndexes = {
    {"user_Form", "user_ID", "10 1"},
    {"class_Form", "class_NO", "200 1"},
    {"student_Form", "student_NO", "50000 1"},
    {"student_Form", "student_Cla", "50000 250"},
    {"student_Form", "student_Name", "50000 3"},
    {"student_Form", "student_Esd", "50000 12500"},
    {"course_Form", "course_Name", "20 1"},
    {"class_Cour", "class_NO", "2400 12"},
    {"score_Form", "score_NO", "1000000 1"},
    {"score_Form", "score_Stu", "1000000 20"},
    {"score_Form", "score_Cla", "1000000 5000"},
    {"score_Form", "score_Per", "1000000 125000"},
    {"score_Form", "score_Cou", "1000000 50000"},
    {"prize_Form", "prize_Name", "12 1"},
    {"prize_Stud", "prize_No", "200000 1"},
    {"prize_Stud", "prize_Stu", "200000 4"},
};

// The engine counts a table's rows by walking all of them; a program that opens
// "select * from score_Form" to append one score would pay that walk on every add. Triggers
// keep the count of the tables that grow large in tally_Form instead, exact whoever writes
// the file. (Every connection parses the triggers, so the small tables go without.)
const char* const kTalliedTables[] = {"student_Form", "score_Form", "prize_Stud"};

QStringList TallyStatements() {
    QStringList statements;
    statements << QStringLiteral(
                      "CREATE TABLE %1 (table_Name TEXT COLLATE NOCASE, row_Count INTEGER)")
                      .arg(QLatin1String(kTallyTable));
    for (const char* name : kTalliedTables) {
        const QString table = QLatin1String(name);
        statements << QStringLiteral("INSERT INTO %1 VALUES ('%2', 0)")
                          .arg(QLatin1String(kTallyTable), table);
        statements << QStringLiteral(
                          "CREATE TRIGGER %2_tally_insert AFTER INSERT ON %2 BEGIN UPDATE %1 SET "
                          "row_Count = row_Count + 1 WHERE table_Name = '%2'; END")
                          .arg(QLatin1String(kTallyTable), table);
        statements << QStringLiteral(
                          "CREATE TRIGGER %2_tally_delete AFTER DELETE ON %2 BEGIN UPDATE %1 SET "
                          "row_Count = row_Count - 1 WHERE table_Name = '%2'; END")
                          .arg(QLatin1String(kTallyTable), table);
    }
    return statements;
}

QStringList StatisticsStatements() {
    QStringList statements{QStringLiteral("ANALYZE"), QStringLiteral("DELETE FROM sqlite_stat1")};
    for (const IndexShape& index : kIndexes)
        statements << QStringLiteral("INSERT INTO sqlite_stat1 VALUES ('%1', '%2', '%3')")
                          .arg(QLatin1String(index.table), index.Name(),
                               QLatin1String(index.rowsPerKey));
    return statements;
}

bool InsertFirstAccount(sqlite3* db, const QString& userId, const QString& passwordHash,
                        FailureSink error) {
    PreparedStatement stmt;
    if (!stmt.Prepare(db, "insert into user_Form (user_ID, user_PWD, user_Date) values (?, ?, ?)",
                      error))
        return false;
    const QString now = QDateTime::currentDateTime().toString(base::Text(kDateTimeFormat));
    if (!stmt.BindTexts({userId, passwordHash, now}, error)) return false;
    if (sqlite3_step(stmt.get()) != SQLITE_DONE) {
        error = FileFailed(db);
        return false;
    }
    return true;
}

void RemoveFileAndCompanions(const QString& file) {
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
        QFile::remove(file + QLatin1String(suffix));
}

}  // namespace

// A link fails when the name exists, where a rename would replace it.
bool PutInPlace(const QString& partial, const QString& file, FailureSink error) {
    const QByteArray from = QFile::encodeName(partial);
    const QByteArray to = QFile::encodeName(file);
    int fd = ::open(from.constData(), O_RDONLY);
    const bool synced = fd >= 0 && ::fsync(fd) == 0;
    if (fd >= 0) ::close(fd);
    if (!synced || ::link(from.constData(), to.constData()) != 0) {
        error =
            Failure(errno == EEXIST ? QStringLiteral("数据库文件 %1 已经存在").arg(file)
                                    : QStringLiteral("无法把数据库文件放到 %1：%2")
                                          .arg(file, QString::fromLocal8Bit(std::strerror(errno))));
        return false;
    }
    ::unlink(from.constData());
    for (const char* suffix : {"-wal", "-shm"}) QFile::remove(partial + QLatin1String(suffix));
    // The new name must survive a power cut as well.
    fd = ::open(QFile::encodeName(QFileInfo(file).absolutePath()).constData(), O_RDONLY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
    return true;
}

QString IndexShape::Name() const { return QLatin1String(table) + u'_' + QLatin1String(column); }

const std::vector<IndexShape>& Indexes() { return kIndexes; }

QStringList TalliedTables() {
    QStringList tables;
    for (const char* name : kTalliedTables) tables << QLatin1String(name);
    return tables;
}

QStringList RecountStatements() {
    QStringList statements;
    for (const QString& table : TalliedTables()) {
        statements << QStringLiteral(
                          "INSERT INTO %1 SELECT '%2', 0 WHERE NOT EXISTS (SELECT 1 FROM %1 "
                          "WHERE table_Name = '%2')")
                          .arg(QLatin1String(kTallyTable), table);
        statements << QStringLiteral(
                          "UPDATE %1 SET row_Count = (SELECT count(*) FROM %2) WHERE table_Name "
                          "= '%2'")
                          .arg(QLatin1String(kTallyTable), table);
    }
    return statements;
}

QString TableStatement(const QString& name) {
    for (const auto* shapes : {&Tables(), &OwnTables()})
        for (const TableShape& shape : *shapes)
            if (name.compare(QLatin1String(shape.name), Qt::CaseInsensitive) == 0)
                return CreateStatement(shape);
    return {};
}

QStringList RolesIndexStatements() {
    return {QStringLiteral("CREATE INDEX IF NOT EXISTS role_Form_role_User ON %1 (role_User)")
                .arg(QLatin1String(kRolesTable))};
}

bool UpgradeToRoles(sqlite3* db, FailureSink error) {
    // Made where missing, each in one statement: two desks opening an older file at once both
    // succeed, and no row needs filling (an account without a row is an administrator).
    return ExecAll(db,
                   QStringList{TableStatement(QLatin1String(kRolesTable))
                                   .replace(QStringLiteral("CREATE TABLE"),
                                            QStringLiteral("CREATE TABLE IF NOT EXISTS"))} +
                       RolesIndexStatements(),
                   error);
}

bool UpgradeToSignIns(sqlite3* db, FailureSink error) {
    // Each statement makes its object only where missing: two desks opening an older file at
    // once both succeed, and there is nothing to fill.
    return ExecAll(db,
                   QStringList{TableStatement(QLatin1String(kSignInTable))
                                   .replace(QStringLiteral("CREATE TABLE"),
                                            QStringLiteral("CREATE TABLE IF NOT EXISTS"))} +
                       SignInStatements(),
                   error);
}

namespace {

bool FindTableStands(sqlite3* db, FailureSink error) {
    PreparedStatement stmt;
    if (!stmt.Prepare(db, "select 1 from sqlite_master where type = 'table' and name = ?", error) ||
        !stmt.BindTexts({QLatin1String(kFindTable)}, error))
        return false;
    return sqlite3_step(stmt.get()) == SQLITE_ROW;
}

}  // namespace

bool UpgradeToFind(sqlite3* db, FailureSink error) {
    Failure failed;
    if (FindTableStands(db, failed)) return true;
    if (!failed.Words().isEmpty() || !ExecAll(db, {QStringLiteral("BEGIN IMMEDIATE")}, failed)) {
        error = failed;
        return false;
    }
    // Another desk may have upgraded the file while this one waited for the lock.
    bool ok = FindTableStands(db, failed) ||
              (failed.Words().isEmpty() &&
               ExecAll(db,
                       QStringList{TableStatement(QLatin1String(kFindTable))} + FindStatements() +
                           QStringList{QStringLiteral(
                               "INSERT INTO find_Form (find_Stu) SELECT DISTINCT student_NO "
                               "FROM student_Form")},
                       failed));
    if (ok && ExecAll(db, {QStringLiteral("COMMIT")}, failed)) return true;
    error = failed;
    if (ok) return false;
    QString ignored;
    ExecAll(db, {QStringLiteral("ROLLBACK")}, ignored);
    return false;
}

QStringList SchemaStatements() {
    QStringList statements;
    for (const TableShape& shape : Tables()) statements << CreateStatement(shape);
    statements << QStringLiteral("CREATE TABLE %1 (gate_PWD TEXT)").arg(QLatin1String(kGateTable));
    for (const IndexShape& index : kIndexes)
        statements << QStringLiteral("CREATE INDEX %1 ON %2 (%3)")
                          .arg(index.Name(), QLatin1String(index.table),
                               QLatin1String(index.column));
    statements << TallyStatements() << StatisticsStatements();
    // The program's own tables before the history, whose triggers keep the roles' changes too.
    for (const TableShape& shape : OwnTables()) statements << CreateStatement(shape);
    statements << RolesIndexStatements() << HistoryStatements() << FindStatements()
               << SignInStatements();
    return statements;
}

bool CreateDatabase(const QString& file, const QString& userId, const QString& passwordHash,
                    const QString& databasePassword, FailureSink error) {
    if (QFileInfo::exists(file)) {
        error = Failure(QStringLiteral("数据库文件 %1 已经存在").arg(file));
        return false;
    }
    if (!MakeFolder(QFileInfo(file).absolutePath(), error)) return false;
    const QString verifier = MakeGateVerifier(databasePassword);
    if (verifier.isEmpty()) {
        error = Failure(QStringLiteral("内存不足，无法计算数据库密码的校验值"));
        return false;
    }
    // The file is made under a name of its own and takes its real name only when complete:
    // a kill half-way leaves no empty database that would block the next set-up.
    const QString partial = file + QLatin1String(kPartialSuffix);
    RemoveFileAndCompanions(partial);
    sqlite3* db = OpenFile(partial, true, error);
    if (!db) return false;
    QFile::setPermissions(partial, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    bool ok = InFileTransaction(
                  db, "BEGIN",
                  [&] {
                      return ExecAll(db, SchemaStatements(), error) &&
                             WriteGateVerifier(db, verifier, error) &&
                             InsertFirstAccount(db, userId, passwordHash, error);
                  },
                  error) &&
              // Everything into the file itself: its write-ahead log keeps the partial name.
              ExecAll(db, {QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")}, error);
    sqlite3_close_v2(db);
    ok = ok && PutInPlace(partial, file, error);
    if (!ok) RemoveFileAndCompanions(partial);
    return ok;
}

namespace {

// The columns two tables share, in the order of the first.
bool SharedColumns(sqlite3* db, const QString& table, const QStringList& wanted,
                   QStringList& shared, FailureSink error) {
    PreparedStatement stmt;
    if (!stmt.Prepare(db, "select name from src.pragma_table_info(?)", error) ||
        !stmt.BindTexts({table}, error))
        return false;
    QStringList present;
    while (sqlite3_step(stmt.get()) == SQLITE_ROW)
        present << QString::fromUtf8(
            reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), 0)));
    for (const QString& column : wanted)
        if (present.contains(column, Qt::CaseInsensitive)) shared << column;
    return true;
}

// Copies the rows of one table in the order the source keeps them, so that every list shows
// them as before; a table kept without row numbers is read in its own order.
bool CopyRows(sqlite3* db, const QString& table, const QStringList& columns, FailureSink error,
              const QString& order = {}) {
    const QString list = columns.join(QStringLiteral(", "));
    QString ignored;
    if (ExecAll(db,
                {QStringLiteral("INSERT INTO main.%1 (rowid, %2) SELECT rowid, %2 FROM src.%1%3")
                     .arg(table, list, order)},
                ignored))
        return true;
    return ExecAll(db,
                   {QStringLiteral("INSERT INTO main.%1 (%2) SELECT %2 FROM src.%1%3")
                        .arg(table, list, order)},
                   error);
}

// The indexes the schema made, put aside while the rows are copied and made again after, each
// sorted in one pass instead of grown a row at a time (a school's indexes otherwise cost most
// of a restore): their statements as the schema wrote them and the planner's figures it gave
// them (which dropping an index removes), so that the file's are the program's own.
struct IndexesAside {
    QStringList made;
    QStringList figures;
};

bool TakeIndexesAside(sqlite3* db, IndexesAside& aside, FailureSink error) {
    QStringList drops;
    PreparedStatement indexes;
    if (!indexes.Prepare(db,
                         "select name, sql from main.sqlite_master where type = 'index' and sql "
                         "is not null",
                         error))
        return false;
    while (sqlite3_step(indexes.get()) == SQLITE_ROW) {
        const auto text = [&](int column) {
            return QString::fromUtf8(
                reinterpret_cast<const char*>(sqlite3_column_text(indexes.get(), column)));
        };
        drops << QStringLiteral("DROP INDEX main.\"%1\"").arg(text(0));
        aside.made << text(1);
    }
    PreparedStatement figures;
    if (!figures.Prepare(db, "select quote(tbl), quote(idx), quote(stat) from main.sqlite_stat1",
                         error))
        return false;
    while (sqlite3_step(figures.get()) == SQLITE_ROW) {
        QStringList values;
        for (int column = 0; column < 3; ++column)
            values << QString::fromUtf8(
                reinterpret_cast<const char*>(sqlite3_column_text(figures.get(), column)));
        aside.figures << QStringLiteral("INSERT INTO main.sqlite_stat1 VALUES (%1)")
                             .arg(values.join(QStringLiteral(", ")));
    }
    return ExecAll(db, drops, error);
}

bool PutIndexesBack(sqlite3* db, const IndexesAside& aside, FailureSink error) {
    return ExecAll(db, aside.made, error) &&
           ExecAll(db, QStringList{QStringLiteral("DELETE FROM main.sqlite_stat1")} + aside.figures,
                   error);
}

// The rows of one of the program's own tables (OwnTables) in the columns the source has.
bool CopyOwnTable(sqlite3* db, const QString& table, FailureSink error) {
    for (const TableShape& shape : OwnTables()) {
        if (table.compare(QLatin1String(shape.name), Qt::CaseInsensitive) != 0) continue;
        QStringList columns;
        return SharedColumns(db, table, shape.columns, columns, error) &&
               (columns.isEmpty() || CopyRows(db, table, columns, error));
    }
    return true;
}

// A file being made that nobody else opens, and that is removed if its making fails, keeps its
// rollback journal in memory and waits for the disk only at the end (FinishMade), instead of
// every page going through the write-ahead log and then into the file.
void MakeWithoutWaiting(sqlite3* db) {
    QString ignored;
    ExecAll(
        db,
        {QStringLiteral("PRAGMA journal_mode=MEMORY"), QStringLiteral("PRAGMA synchronous=OFF")},
        ignored);
}

// Everything into the file itself, synced, in WAL mode as every connection expects it: the
// file takes the database's name on its own, with no log beside it.
bool FinishMade(sqlite3* db, FailureSink error) {
    return ExecAll(
        db,
        {QStringLiteral("PRAGMA synchronous=FULL"), QStringLiteral("PRAGMA journal_mode=WAL"),
         QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")},
        error);
}

QStringList TallyTriggers() {
    QStringList statements;
    for (const QString& statement : TallyStatements())
        if (statement.startsWith(QLatin1String("CREATE TRIGGER"))) statements << statement;
    return statements;
}

}  // namespace

bool BuildFromFile(const QString& source, const QString& target, const QString& restoredFrom,
                   const QJsonObject& note, FailureSink error) {
    RemoveFileAndCompanions(target);
    sqlite3* db = OpenFile(target, true, error);
    if (!db) return false;
    QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    MakeWithoutWaiting(db);
    QString ignored;
    // The records are no changes: the history's triggers and the tally's stand aside while
    // they are copied, and the counts are taken once at the end.
    QStringList dropTally;
    for (const QString& table : TalliedTables())
        for (const char* event : {"insert", "delete"})
            dropTally
                << QStringLiteral("DROP TRIGGER %1_tally_%2").arg(table, QLatin1String(event));
    // The schema first, on its own (a file is attached outside a transaction only, and the
    // planner's figures are the program's, not the source's).
    IndexesAside indexes;
    bool ok = InFileTransaction(
        db, "BEGIN",
        [&] {
            return ExecAll(db, SchemaStatements(), error) && SuspendHistory(db, error) &&
                   ExecAll(db, dropTally, error) && TakeIndexesAside(db, indexes, error);
        },
        error);
    if (ok) {
        PreparedStatement attach;
        ok = attach.Prepare(db, "ATTACH DATABASE ? AS src", error) &&
             attach.BindTexts({source}, error);
        if (ok && sqlite3_step(attach.get()) != SQLITE_DONE) {
            error = FileFailed(db);
            ok = false;
        }
    }
    const auto copy = [&] {
        for (const TableShape& shape : Tables())
            if (!CopyRows(db, QLatin1String(shape.name), shape.columns, error)) return false;
        if (!ExecAll(db,
                     {QStringLiteral("INSERT INTO main.%1 (gate_PWD) SELECT gate_PWD FROM src.%1")
                          .arg(QLatin1String(kGateTable))},
                     error))
            return false;
        // The operators' roles go with the accounts: a restore that left them behind would
        // make every account an administrator. A file made before the roles has none.
        QStringList roles;
        if (!SharedColumns(db, QLatin1String(kRolesTable), RolesShape().columns, roles, error))
            return false;
        if (roles.size() == RolesShape().columns.size() &&
            !CopyRows(db, QLatin1String(kRolesTable), roles, error))
            return false;
        // A file made before the history has none to bring; one made before a column of it
        // was added brings the columns it has.
        QStringList history;
        if (!SharedColumns(db, QLatin1String(kHistoryTable), HistoryColumns(), history, error))
            return false;
        if (!history.isEmpty() && !CopyRows(db, QLatin1String(kHistoryTable), history, error,
                                            QStringLiteral(" ORDER BY history_No")))
            return false;
        // The sign-in log comes along as the history does; a file made before it has none.
        if (!CopyOwnTable(db, QLatin1String(kSignInTable), error)) return false;
        if (!PutIndexesBack(db, indexes, error)) return false;
        // A history kept before the chain is chained as it comes; one with its chain keeps it
        // as it is, broken or whole, so that the restore hides nothing.
        if (!history.isEmpty() && !history.contains(QStringLiteral("history_Hash")) &&
            !ChainHistoryFrom(db, 0, error))
            return false;
        return ExecAll(db, TallyTriggers(), error) && ResumeHistory(db, error) &&
               ExecAll(db, RecountStatements(), error) &&
               WriteHistoryNote(db, QLatin1String(kRestoreNote), restoredFrom, note, error);
    };
    ok = ok && InFileTransaction(db, "BEGIN", copy, error);
    ExecAll(db, {QStringLiteral("DETACH DATABASE src")}, ignored);
    ok = ok && FinishMade(db, error);
    sqlite3_close_v2(db);
    if (!ok) RemoveFileAndCompanions(target);
    return ok;
}

bool AdoptFile(const QString& file, const QString& restoredFrom, const QJsonObject& note,
               const QStringList& figures, QString& error) {
    sqlite3* db = OpenFile(file, false, error);
    if (!db) {
        RemoveFileAndCompanions(file);
        return false;
    }
    MakeWithoutWaiting(db);
    // What the program works out from the rows is worked out again, as a build of the file
    // would: the counts of the tally (its rows the program's alone), the planner's figures and
    // the find's keys. The rows themselves, the history and its chain are the file's, as a
    // build copies them.
    const auto adopt = [&] {
        return ExecAll(db,
                       QStringList{
                           QStringLiteral("DELETE FROM main.%1").arg(QLatin1String(kTallyTable))} +
                           RecountStatements() +
                           QStringList{QStringLiteral("DELETE FROM main.sqlite_stat1")} + figures,
                       error) &&
               SetFindKeysFromStudents(db, error) &&
               WriteHistoryNote(db, QLatin1String(kRestoreNote), restoredFrom, note, error);
    };
    const bool ok = InFileTransaction(db, "BEGIN IMMEDIATE", adopt, error) && FinishMade(db, error);
    sqlite3_close_v2(db);
    if (!ok) RemoveFileAndCompanions(file);
    return ok;
}

bool ChangeDatabasePassword(const QString& file, const QString& oldPassword,
                            const QString& newPassword, FailureSink error) {
    if (!QFileInfo::exists(file)) {
        error = Failure(QStringLiteral("没有数据库文件 %1").arg(file));
        return false;
    }
    sqlite3* db = OpenFile(file, false, error);
    if (!db) return false;
    const QString verifier = MakeGateVerifier(newPassword);
    const bool ok =
        PasswordOpensGate(db, oldPassword, error) &&
        InFileTransaction(
            db, "BEGIN IMMEDIATE", [&] { return WriteGateVerifier(db, verifier, error); }, error);
    sqlite3_close_v2(db);
    return ok;
}

}  // namespace data
