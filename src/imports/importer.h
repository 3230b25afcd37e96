// An import: every row of a file checked with the rules the screens apply when a person adds
// that record, then written in one transaction, or nothing at all.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "data/failure.h"
#include "imports/kinds.h"

namespace exchange {
class TableReader;
}

namespace imports {

// What a row whose key the table already holds does.
enum class Existing { Skip, Update };

// Told how many rows have been checked and how far into the file (bytes of `size`) reading
// has come, every few hundred rows; answering false cancels the import, which then rolls
// back.
using Progress = std::function<bool(qint64 rows, qint64 position, qint64 size)>;

struct Options {
    Kind kind = Kind::Students;
    Mapping mapping;
    Existing existing = Existing::Skip;
    // A dry run checks and counts exactly as the import does, and keeps nothing.
    bool dryRun = false;
    // Without it a single refused row keeps the whole file out; with it the other rows are
    // written and the refused ones listed.
    bool skipRefused = false;
    Progress progress;
    // What the operator's decision rests on is the dry run: with `noteFound`, a dry run notes
    // for every row of the file what the table held under its key (Report::found); given
    // those notes, the import writes a row only while the table still holds under its key
    // what the dry run found there. A row another desk added, changed or deleted in between
    // is refused (kChangedSinceDryRun) and nothing of it is written; a row that is skipped
    // writes nothing and is never refused for it. Without notes (an import with no dry run
    // before it) the import reads and writes under one write lock, so that nothing can
    // change between what it reads and what it writes.
    bool noteFound = false;
    const std::vector<quint64>* foundByDryRun = nullptr;
    // The file's name, for the history's entry of the import (ImportFile gives it).
    QString source;
};

// Why a row is refused when the table changed under its key after the dry run.
inline constexpr auto kChangedSinceDryRun = "试导入之后此记录已被其他用户修改，请重新试导入!";

// A refused row: the line it begins on, the record it holds (its key and name, as the
// operator finds it in the file), and why, in the screens' words where they have one; a key
// given twice names the line that gave it first.
struct Refusal {
    qint64 line = 0;
    QString reason;
    QString record;
    qint64 earlier = 0;
};

enum class Outcome {
    Written,    // every accepted row is in the file
    DryRun,     // the rows were checked and counted; nothing was kept
    Refused,    // some rows were refused, so nothing was kept
    Cancelled,  // the operator stopped it; nothing was kept
    Failed,     // the file or the database failed; nothing was kept (`failure` says why)
};

struct Report {
    Outcome outcome = Outcome::Failed;
    qint64 rows = 0;  // rows of records read (the header row not among them)
    qint64 added = 0;
    qint64 updated = 0;
    qint64 skipped = 0;
    qint64 refusedCount = 0;
    // The refused rows, in file order; only the first kMostRefusalsListed of them are kept.
    std::vector<Refusal> refused;
    QString failure;
    // The kind of the write's own failure when it failed as a whole: another desk's
    // transaction collided with every run, or the commit failed (Other otherwise).
    data::FailureKind failureKind = data::FailureKind::Other;
    QString snapshot;  // the snapshot taken before writing
    // With Options::noteFound, one note per row read, in file order: what the table held
    // under the row's key (a fingerprint of its rows; 0 when it held none).
    std::vector<quint64> found;
};

inline constexpr qint64 kMostRefusalsListed = 10000;

// Reads the rest of `reader` (after the rows already taken from it; with a header row, the
// first row given is the header) and imports it as `options` say. When anything is to be
// kept, a snapshot of the database is taken first; every write then happens in one
// transaction that holds the write lock from its first statement.
Report RunImport(exchange::TableReader& reader, const Options& options);

// The same for a file, opened in `encoding` (empty: the one DetectEncoding finds). On a server
// another desk's transaction may collide with the import's: the import then reads the file
// again from its start, as one unit of work (data::RunUnitOfWork), and only the last run's
// report is returned; the progress told never goes back.
Report ImportFile(const QString& file, const QString& encoding, const Options& options);

// The first rows of a file, for the preview and the mapping's guess, and the character set it
// was read in. False with the operator's message in `error` when it cannot be read.
bool FirstRows(const QString& file, const QString& encoding, int count, QList<QStringList>& rows,
               QString& usedEncoding, QString& error);

// Every statement the import runs with values bound to look rows up or change them, as it runs
// them: each must find its rows through an index, or a million rows cost a million scans.
QStringList BoundStatements();

// The report in the operator's words: the counts, then one line per refused row.
QString Summary(const Report& report);
QStringList RefusalLines(const Report& report);
// The captions of the report's table ("行号", "记录", "原因") and its rows, for the export
// writers.
QStringList RefusalCaptions();
QList<QStringList> RefusalRows(const Report& report);

}  // namespace imports
