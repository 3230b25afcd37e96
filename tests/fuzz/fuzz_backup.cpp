// The check of a file offered as a backup to restore or verify, on any file: it never fails
// on one, never changes the file or leaves anything beside it, and a file it accepts is a
// whole database holding the eight tables, with the counts it reports.
//
// The input: one byte of choices, then either the file's bytes, or changes to a real
// snapshot of a small school (three bytes of offset and one of value each, the first three
// bytes optionally where the file is cut), so that the fuzzing reaches past the header into
// the pages, the schema and the rows.

#include <sqlite3.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QUrl>
#include <cstdint>
#include <cstdlib>

#include "data/backup.h"
#include "data/connection.h"
#include "data/schema.h"
#include "fixture/testdb.h"

namespace {

fixture::TempDatabase* database = nullptr;
QByteArray* snapshot = nullptr;
QString* folder = nullptr;  // holds the file checked and nothing else

qint64 CountOf(sqlite3* db, const char* table) {
    sqlite3_stmt* stmt = nullptr;
    const QByteArray sql = QByteArray("select count(*) from ") + table;
    if (sqlite3_prepare_v2(db, sql.constData(), -1, &stmt, nullptr) != SQLITE_OK) std::abort();
    if (sqlite3_step(stmt) != SQLITE_ROW) std::abort();
    const qint64 count = sqlite3_column_int64(stmt, 0);
    sqlite3_finalize(stmt);
    return count;
}

// An accepted file, read again past the check: whole, the eight tables there, the counts right.
void CheckAccepted(const QString& file, const data::RecordCounts& counts) {
    const QString uri =
        QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded) + QStringLiteral("?immutable=1");
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(uri.toUtf8().constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI,
                        nullptr) != SQLITE_OK)
        std::abort();
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &stmt, nullptr) != SQLITE_OK ||
        sqlite3_step(stmt) != SQLITE_ROW ||
        qstrcmp(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)), "ok") != 0)
        std::abort();
    sqlite3_finalize(stmt);
    for (const data::TableShape& table : data::Tables()) {
        sqlite3_stmt* columns = nullptr;
        if (sqlite3_prepare_v2(db, "select count(*) from pragma_table_info(?)", -1, &columns,
                               nullptr) != SQLITE_OK)
            std::abort();
        sqlite3_bind_text(columns, 1, table.name, -1, SQLITE_STATIC);
        if (sqlite3_step(columns) != SQLITE_ROW ||
            sqlite3_column_int64(columns, 0) != table.columns.size())
            std::abort();
        sqlite3_finalize(columns);
    }
    const data::RecordCounts real{CountOf(db, "class_Form"), CountOf(db, "student_Form"),
                                  CountOf(db, "score_Form"), CountOf(db, "prize_Stud")};
    sqlite3_close_v2(db);
    if (!(real == counts)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    // Never destroyed: the data layer keeps connections until the program ends.
    new QCoreApplication(*argc, *argv);
    fixture::UseTemporaryEnvironment();
    database = new fixture::TempDatabase;
    database->Exec(QStringLiteral("insert into class_Form values ('C1', '一班', '王老师', '')"));
    database->Exec(QStringLiteral(
        "insert into student_Form values ('S1', '张三', '男', '2008-01-05', 'C1', '1', "
        "'2024-09-01', '合肥', '')"));
    database->Exec(QStringLiteral(
        "insert into score_Form values ('24010112000010', '2024A', 'C1', 'S1', '数学', '90')"));
    const QString made = database->folder() + QStringLiteral("/snapshot.db");
    if (!data::SnapshotDatabase(made).ok()) std::abort();
    QFile in(made);
    if (!in.open(QIODevice::ReadOnly)) std::abort();
    snapshot = new QByteArray(in.readAll());
    folder = new QString(database->folder() + QStringLiteral("/checked"));
    if (!QDir().mkpath(*folder)) std::abort();
    // The snapshot itself passes, with its counts.
    const data::BackupResult whole = data::CheckDatabaseFile(made, data::DatabasePassword());
    if (!whole.ok() || !(whole.counts == data::RecordCounts{1, 1, 1, 0})) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    if (size == 0) return 0;
    const uint8_t choices = bytes[0];
    QByteArray content;
    if ((choices & 1) != 0) {
        content =
            QByteArray(reinterpret_cast<const char*>(bytes + 1), static_cast<qsizetype>(size - 1));
    } else {
        content = *snapshot;
        size_t at = 1;
        auto offset = [&]() {
            const quint32 value = bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16);
            at += 3;
            return static_cast<qsizetype>(value % static_cast<quint32>(snapshot->size()));
        };
        if ((choices & 2) != 0 && at + 3 <= size) content.truncate(offset());
        while (at + 4 <= size && !content.isEmpty()) {
            const qsizetype where = offset() % content.size();
            content[where] = static_cast<char>(bytes[at++]);
        }
    }
    const QString file = *folder + QStringLiteral("/offered.db");
    {
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) std::abort();
        out.write(content);
    }
    const data::BackupResult result = data::CheckDatabaseFile(file, data::DatabasePassword());
    // The file is as it was, and nothing stands beside it.
    QFile after(file);
    if (!after.open(QIODevice::ReadOnly) || after.readAll() != content) std::abort();
    if (QDir(*folder).entryList(QDir::Files | QDir::Hidden | QDir::System) !=
        QStringList{QStringLiteral("offered.db")})
        std::abort();
    if (result.ok() != (result.problem == data::BackupProblem::None)) std::abort();
    if (result.ok()) CheckAccepted(file, result.counts);
    return 0;
}
