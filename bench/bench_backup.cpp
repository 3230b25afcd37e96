// Backing up and restoring the generated school, as `quillon-admin backup --to` and
// `quillon-admin restore --yes` do, against the engine's own work: the online backup API (the
// sqlite3 shell's .backup) and integrity_check. The school is copied into a folder of the
// benchmark's own first, so that the restores replace that copy and never the school itself.

#include <sqlite3.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>

#include "data/backup.h"
#include "data/connection.h"
#include "support/raw.h"
#include "support/report.h"
#include "support/school.h"

namespace {

QString g_folder;     // the benchmark's data folder, holding the copy of the school
QString g_database;   // its database
QString g_chosen;     // a snapshot of the school, the file each restore puts in place
QString g_chosenOwn;  // the same with a view of its own besides the program's schema
data::RecordCounts g_counts;

QString Target(const char* name) { return QDir(g_folder).filePath(QString::fromLatin1(name)); }

void RemoveFile(const QString& file) {
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
        QFile::remove(file + QLatin1String(suffix));
}

// The restores' snapshots of the database they replace, each as large as the school.
void RemoveRestoreSnapshots() {
    QDir backups(data::BackupsFolder());
    for (const QString& name : backups.entryList({QStringLiteral("*-restore.db")}, QDir::Files))
        backups.remove(name);
}

bool Holds(benchmark::State& state, const data::BackupResult& result, const char* what) {
    return bench::Check(state, result.ok(), QStringLiteral("%1: %2").arg(what, result.detail)) &&
           bench::Check(state, result.counts == g_counts,
                        QStringLiteral("%1 does not hold every record (%2 scores)")
                            .arg(what)
                            .arg(result.counts.scores));
}

sqlite3* Open(const QString& file, int flags) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(file).constData(), &db, flags, nullptr);
    return db;
}

// The sqlite3 shell's .backup: the online backup API in one step into a new file.
bool EngineCopy(const QString& from, const QString& to) {
    RemoveFile(to);
    sqlite3* source = Open(from, SQLITE_OPEN_READONLY);
    sqlite3* target = Open(to, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    sqlite3_backup* backup = sqlite3_backup_init(target, "main", source, "main");
    const bool copied = backup && sqlite3_backup_step(backup, -1) == SQLITE_DONE;
    sqlite3_backup_finish(backup);
    sqlite3_close_v2(target);
    sqlite3_close_v2(source);
    return copied;
}

bool IntegrityCheck(const QString& file) {
    sqlite3* db = Open(file, SQLITE_OPEN_READONLY);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &stmt, nullptr);
    const bool ok =
        sqlite3_step(stmt) == SQLITE_ROW &&
        std::string_view(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))) == "ok";
    sqlite3_finalize(stmt);
    sqlite3_close_v2(db);
    return ok;
}

void BackupProgram(benchmark::State& state) {
    const QString target = Target("backup.db");
    for (auto _ : state)
        if (!Holds(state, data::SnapshotDatabase(target), "the backup")) break;
    RemoveFile(target);
}

void BackupFloor(benchmark::State& state) {
    const QString target = Target("floor.db");
    for (auto _ : state)
        if (!bench::Check(state, EngineCopy(g_database, target) && IntegrityCheck(target),
                          QStringLiteral("the copy failed")))
            break;
    RemoveFile(target);
}

// A restore as the admin tool makes it, its question answered yes. A file that holds the
// program's schema alone (g_chosen) is taken as it is; one with an object of its own
// (g_chosenOwn) is built anew from the program's schema.
void RestoreProgram(benchmark::State& state, const QString& chosen) {
    for (auto _ : state) {
        const data::BackupResult result = data::RestoreDatabase(
            chosen, [](const data::BackupResult&) { return data::CountDatabase().ok(); });
        state.PauseTiming();
        RemoveRestoreSnapshots();
        state.ResumeTiming();
        if (!Holds(state, result, "the restore")) break;
    }
}

// One check of the chosen file and one copy of it.
void RestoreFloor(benchmark::State& state, const QString& chosen) {
    const QString target = Target("floor.db");
    for (auto _ : state)
        if (!bench::Check(state, IntegrityCheck(chosen) && EngineCopy(chosen, target),
                          QStringLiteral("the check or the copy failed")))
            break;
    RemoveFile(target);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QString school = bench::UseGeneratedSchool();
    g_folder = QFileInfo(school).absolutePath() + QStringLiteral("/../../backup-bench");
    QDir(g_folder).removeRecursively();
    QDir().mkpath(g_folder + QStringLiteral("/Data"));
    g_chosen = Target("chosen.db");
    const data::BackupResult chosen = data::SnapshotDatabase(g_chosen);
    if (!chosen.ok()) {
        std::fprintf(stderr, "cannot snapshot %s: %s\n", qPrintable(school),
                     qPrintable(chosen.detail));
        return 2;
    }
    g_counts = chosen.counts;
    data::SetDataFolder(g_folder);
    g_database = data::DatabaseFile();
    if (!QFile::copy(g_chosen, g_database)) {
        std::fprintf(stderr, "cannot copy the school to %s\n", qPrintable(g_database));
        return 2;
    }
    bench::Register("backup: the school to a file/program", BackupProgram);
    bench::Register("backup: the school to a file/floor", BackupFloor);
    g_chosenOwn = Target("chosen-own.db");
    sqlite3* own = nullptr;
    if (!QFile::copy(g_chosen, g_chosenOwn) ||
        sqlite3_open_v2(QFile::encodeName(g_chosenOwn).constData(), &own, SQLITE_OPEN_READWRITE,
                        nullptr) != SQLITE_OK ||
        sqlite3_exec(own, "create view own_view as select class_NO from class_Form", nullptr,
                     nullptr, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "cannot make %s\n", qPrintable(g_chosenOwn));
        return 2;
    }
    sqlite3_close_v2(own);
    bench::Register("restore: a file in place of the school/program",
                    [](benchmark::State& state) { RestoreProgram(state, g_chosen); });
    bench::Register("restore: a file in place of the school/floor",
                    [](benchmark::State& state) { RestoreFloor(state, g_chosen); });
    bench::Register("restore: a file with a view of its own/program",
                    [](benchmark::State& state) { RestoreProgram(state, g_chosenOwn); });
    bench::Register("restore: a file with a view of its own/floor",
                    [](benchmark::State& state) { RestoreFloor(state, g_chosenOwn); });
    const int code = bench::RunAndReport(argc, argv);
    QDir(g_folder).removeRecursively();
    return code;
}
