#include "data/schemacheck.h"

#include <sqlite3.h>

#include <QStringList>
#include <algorithm>
#include <memory>

#include "data/connection.h"
#include "data/detail.h"
#include "data/failure.h"
#include "data/find.h"
#include "data/gate.h"
#include "data/history.h"
#include "data/schema.h"
#include "data/signins.h"

namespace data {

namespace {

// One object of a schema as the engine keeps it.
struct SchemaObject {
    QString type;
    QString name;
    QString table;
    QString sql;
    bool stated = true;  // it has a statement (an index made for a constraint has none)
    bool operator==(const SchemaObject&) const = default;
};

bool IsEngines(const SchemaObject& object) {
    return object.name.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive);
}

// Every object of the open database, the engine's own (sqlite_*) among them, in the order
// they were made.
bool ReadAllObjects(sqlite3* db, QList<SchemaObject>& objects, FailureSink error) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db,
                           "select type, name, tbl_name, coalesce(sql, ''), sql is not null from "
                           "main.sqlite_master order by rowid",
                           -1, &stmt, nullptr) != SQLITE_OK) {
        error = FileFailed(db);
        return false;
    }
    const auto text = [stmt](int column) {
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, column)));
    };
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
        objects.append({text(0), text(1), text(2), text(3), sqlite3_column_int(stmt, 4) != 0});
    if (rc != SQLITE_DONE) error = FileFailed(db);
    sqlite3_finalize(stmt);
    return rc == SQLITE_DONE;
}

// The objects that are not the engine's own.
bool ReadObjects(sqlite3* db, QList<SchemaObject>& objects, FailureSink error) {
    if (!ReadAllObjects(db, objects, error)) return false;
    objects.removeIf(IsEngines);
    return true;
}

// The settings kept in the open file's header that decide how its rows are read and kept: the
// encoding of its texts, its vacuuming, the versions other programs write there, and the bytes
// each page keeps back for an extension (a checksum, a cipher).
bool ReadSettings(sqlite3* db, QStringList& settings, FailureSink error) {
    settings.clear();
    for (const char* pragma : {"PRAGMA main.encoding", "PRAGMA main.auto_vacuum",
                               "PRAGMA main.user_version", "PRAGMA main.application_id"}) {
        sqlite3_stmt* stmt = nullptr;
        const bool read = sqlite3_prepare_v2(db, pragma, -1, &stmt, nullptr) == SQLITE_OK &&
                          sqlite3_step(stmt) == SQLITE_ROW;
        if (read)
            settings << QString::fromUtf8(
                reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
        else
            error = FileFailed(db);
        sqlite3_finalize(stmt);
        if (!read) return false;
    }
    int reserved = -1;
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_RESERVE_BYTES, &reserved) != SQLITE_OK) {
        error = FileFailed(db);
        return false;
    }
    settings << QString::number(reserved);
    return true;
}

// What a new file of the program holds besides its rows, made in memory with the very
// statements that make a new file: the one list of what is the program's.
struct ProgramFile {
    QList<SchemaObject> objects;  // the engine's own among them, in the order they are made
    QStringList settings;
    QStringList figures;  // the planner's, as statements that write them into sqlite_stat1
};

const ProgramFile& NewProgramFile() {
    static const ProgramFile file = [] {
        ProgramFile made;
        sqlite3* db = nullptr;
        QString error;
        sqlite3_stmt* stmt = nullptr;
        const bool ok =
            sqlite3_open(":memory:", &db) == SQLITE_OK && ExecAll(db, SchemaStatements(), error) &&
            ReadAllObjects(db, made.objects, error) && ReadSettings(db, made.settings, error) &&
            sqlite3_prepare_v2(db,
                               "select quote(tbl), quote(idx), quote(stat) from "
                               "main.sqlite_stat1 order by rowid",
                               -1, &stmt, nullptr) == SQLITE_OK;
        while (ok && sqlite3_step(stmt) == SQLITE_ROW) {
            QStringList values;
            for (int column = 0; column < 3; ++column)
                values << QString::fromUtf8(
                    reinterpret_cast<const char*>(sqlite3_column_text(stmt, column)));
            made.figures << QStringLiteral("INSERT INTO main.sqlite_stat1 VALUES (%1)")
                                .arg(values.join(QStringLiteral(", ")));
        }
        if (!ok && error.isEmpty()) error = FileFailed(db).Description();
        sqlite3_finalize(stmt);
        sqlite3_close(db);
        if (!ok) qFatal("the program's own schema cannot be made: %s", qPrintable(error));
        return made;
    }();
    return file;
}

// The program's objects, the engine's own left out.
const QList<SchemaObject>& ProgramObjects() {
    static const QList<SchemaObject> objects = [] {
        QList<SchemaObject> list = NewProgramFile().objects;
        list.removeIf(IsEngines);
        return list;
    }();
    return objects;
}

QList<SchemaObject> SortedByName(QList<SchemaObject> objects) {
    std::sort(objects.begin(), objects.end(),
              [](const SchemaObject& a, const SchemaObject& b) { return a.name < b.name; });
    return objects;
}

const SchemaObject* Named(const QList<SchemaObject>& objects, const QString& name) {
    for (const SchemaObject& object : objects)
        if (object.name.compare(name, Qt::CaseInsensitive) == 0) return &object;
    return nullptr;
}

bool IsTally(const QString& name) {
    return name.compare(QLatin1String(kTallyTable), Qt::CaseInsensitive) == 0;
}

bool IsHistory(const QString& name) {
    return name.compare(QLatin1String(kHistoryTable), Qt::CaseInsensitive) == 0;
}

// Whether the finding touches the tally: its table, or a trigger that keeps it.
bool TouchesTally(const SchemaFinding& finding) {
    const SchemaObject* object = Named(ProgramObjects(), finding.name);
    return IsTally(finding.name) || (object && object->type == QLatin1String("trigger") &&
                                     object->sql.contains(QLatin1String(kTallyTable)));
}

}  // namespace

bool FindSchemaDifferences(sqlite3* db, QList<SchemaFinding>& findings, FailureSink error) {
    findings.clear();
    QList<SchemaObject> actual;
    if (!ReadObjects(db, actual, error)) return false;
    using Kind = SchemaFinding::Kind;
    for (const SchemaObject& mine : ProgramObjects()) {
        const SchemaObject* theirs = Named(actual, mine.name);
        if (!theirs) {
            findings.append({Kind::Missing, mine.type, mine.name, mine.table});
        } else if (theirs->type != mine.type) {
            findings.append({mine.type == QLatin1String("table") ? Kind::NotATable : Kind::Foreign,
                             theirs->type, theirs->name, theirs->table});
        } else if (mine.type != QLatin1String("table") &&
                   (theirs->sql != mine.sql ||
                    theirs->table.compare(mine.table, Qt::CaseInsensitive) != 0)) {
            // A table of the program's is checked by its columns (CheckDatabaseFile); its text
            // differs in files made before a column was added.
            findings.append({Kind::Altered, theirs->type, theirs->name, theirs->table});
        }
    }
    for (const SchemaObject& theirs : actual)
        if (!Named(ProgramObjects(), theirs.name))
            findings.append({Kind::Foreign, theirs.type, theirs.name, theirs.table});
    return true;
}

bool HoldsTheProgramsSchemaAlone(sqlite3* db, bool& alone, FailureSink error) {
    alone = false;
    QList<SchemaObject> objects;
    QStringList settings;
    if (!ReadAllObjects(db, objects, error) || !ReadSettings(db, settings, error)) return false;
    const ProgramFile& made = NewProgramFile();
    alone = settings == made.settings && SortedByName(objects) == SortedByName(made.objects);
    return true;
}

const QStringList& ProgramsFigures() { return NewProgramFile().figures; }

bool Repairable(const SchemaFinding& finding) {
    using Kind = SchemaFinding::Kind;
    if (finding.kind == Kind::Altered) return true;
    if (finding.kind != Kind::Missing) return false;
    return finding.type != QLatin1String("table") || IsTally(finding.name) ||
           IsHistory(finding.name);
}

bool RepairSchema(sqlite3* db, QList<SchemaFinding>& repaired, FailureSink error) {
    repaired.clear();
    // A file made before the roles gets their table, empty: every account an administrator
    // (first: the history's triggers keep the roles' changes too).
    if (!UpgradeToRoles(db, error)) return false;
    // One made before the history gets all of it, its figures for the planner too; one made
    // before its chain gets the chain, and one made before the roles' changes were kept their
    // triggers.
    if (!UpgradeToHistory(db, error)) return false;
    // One made before the find's keys gets their table, every student waiting for its keys.
    if (!UpgradeToFind(db, error)) return false;
    // And one made before the sign-in log gets its table, empty.
    if (!UpgradeToSignIns(db, error)) return false;
    QList<SchemaFinding> findings;
    if (!FindSchemaDifferences(db, findings, error)) return false;
    if (std::none_of(findings.begin(), findings.end(), Repairable)) return true;
    const bool repairedAll = InFileTransaction(
        db, "BEGIN IMMEDIATE",
        [&] {
            // Another desk may have put things back while this one waited for the lock.
            bool ok = FindSchemaDifferences(db, findings, error);
            bool recount = false;
            for (const SchemaFinding& finding : findings) {
                if (!ok || !Repairable(finding)) continue;
                const SchemaObject* mine = Named(ProgramObjects(), finding.name);
                if (!mine) continue;
                // Each on its own: a trigger whose table is now a view cannot be made, and the rest
                // is put back all the same.
                QStringList steps{QStringLiteral("SAVEPOINT repair")};
                if (finding.kind == SchemaFinding::Kind::Altered)
                    steps << QStringLiteral("DROP %1 \"%2\"")
                                 .arg(finding.type.toUpper(), finding.name);
                steps << mine->sql << QStringLiteral("RELEASE repair");
                QString failed;
                if (!ExecAll(db, steps, failed)) {
                    ok = ExecAll(
                        db,
                        {QStringLiteral("ROLLBACK TO repair"), QStringLiteral("RELEASE repair")},
                        error);
                    continue;
                }
                recount = recount || TouchesTally(finding);
                repaired << finding;
            }
            if (ok && recount) ok = ExecAll(db, RecountStatements(), error);
            // What was missing is evident afterwards too: changes made meanwhile went unrecorded.
            if (ok && !repaired.isEmpty()) {
                QStringList names;
                for (const SchemaFinding& finding : repaired) names << finding.name;
                ok = WriteHistoryNote(
                    db, QLatin1String(kRepairNote), QString(),
                    {{QStringLiteral("objects"), names.join(QStringLiteral(", "))}}, error);
            }
            return ok;
        },
        error);
    if (!repairedAll) repaired.clear();
    return repairedAll;
}

}  // namespace data
