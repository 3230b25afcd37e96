// The program's own schema against what a file holds. A file is everybody's: a technician's
// shell, another tool or an old copy of the program may have added, dropped or changed a
// trigger, an index, a view or a table. What is the program's and missing is put back; what
// is not the program's is told, never dropped (it may hold a school's data).
#pragma once

#include <QList>
#include <QString>

#include "data/failure.h"

struct sqlite3;

namespace data {

struct SchemaFinding {
    enum class Kind {
        Missing,    // one of the program's objects is not there
        Altered,    // one of the program's triggers or indexes says something else
        NotATable,  // one of the program's tables is there as a view (or as something else)
        Foreign,    // an object the program never makes
    };
    Kind kind;
    QString type;  // table, index, trigger or view: what the file holds (for Missing, what
                   // the program makes)
    QString name;
    QString table;  // the table it belongs to (a trigger's, an index's); the name for a table
    bool operator==(const SchemaFinding&) const = default;
};

// Every difference between the objects of the open database and the program's schema, in the
// order of the program's schema, then the file's. The engine's own objects (sqlite_*) are
// neither.
bool FindSchemaDifferences(sqlite3* db, QList<SchemaFinding>& findings, FailureSink error);

// Whether the open database holds the program's schema and nothing besides it: every object
// of its sqlite_master, the engine's own among them, as the program's statements make them in
// a new file, byte for byte, and the header's settings of a new file (the texts' encoding, the
// bytes each page keeps back, the vacuuming, the versions other programs write there). Only
// its rows, and what the program works out from them, can then differ from a file the program
// made.
bool HoldsTheProgramsSchemaAlone(sqlite3* db, bool& alone, FailureSink error);

// The planner's figures a new file of the program holds, as the statements that write them
// into an emptied sqlite_stat1.
const QStringList& ProgramsFigures();

// Whether the program puts the finding right by itself: a missing or altered trigger or
// index, the missing tally table, the history.
bool Repairable(const SchemaFinding& finding);

// Puts back the program's missing and altered triggers and indexes and its tally table (the
// counts recomputed whenever any part of it was put back), under the write lock, and tells
// what it put back in `repaired`. Does nothing to the file when nothing is to be done.
bool RepairSchema(sqlite3* db, QList<SchemaFinding>& repaired, FailureSink error);

// What the database itself holds that the program could not put right (objects not the
// program's, a view in place of a table, a missing table of the records, a trigger of the
// program's that cannot stand on a view), once opening it put back what it could. Nothing on a
// server, whose schema the server's owner keeps.
bool UnrepairedSchemaOfDatabase(QList<SchemaFinding>& findings, QString& error);

}  // namespace data
