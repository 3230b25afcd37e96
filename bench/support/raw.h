#pragma once

#include <QString>
#include <QStringList>

#include "forms/cellstore.h"

namespace benchmark {
class State;
}

struct sqlite3;

namespace bench {

// Gives the figure up with `why`: the run is no measure of what the figure claims. The figure
// stays failed in its later repetitions too (see report.h).
void Fail(benchmark::State& state, const QString& why);

// Whether `holds`; otherwise the figure is given up with `why`.
bool Check(benchmark::State& state, bool holds, const QString& why);

// Whether a statement read at least the rows its figure claims to measure; otherwise the run
// is given up with an error, so that no figure stands for a lookup that found nothing.
bool ReadEnough(benchmark::State& state, long long read, long long least);

// The floor of a statement: the least the engine itself takes for it, as the sqlite3 shell
// runs a statement again. The file is opened once for the whole run and kept open (one
// connection per file), each statement is prepared once and kept; a run binds every value as
// text, steps through every column of every row and resets the statement. Returns the number
// of rows, or -1 when the statement cannot run.
long long RawRead(const QString& file, const char* sql, const QStringList& values = {});

// The floor of filling a grid: the same, with every row's texts appended as they come, in
// UTF-8, to `cells` (the grid's own store), which takes as many columns as the statement.
long long RawReadIntoCells(const QString& file, const char* sql, forms::CellStore& cells,
                           const QStringList& values = {});

// A statement that writes, on the same kept connection (synchronous=FULL, as the program's
// connections), its values bound as text: whether it ran.
bool RawWrite(const QString& file, const char* sql, const QStringList& values = {});

// The kept connection to `file` itself, for a floor of several statements in one transaction.
sqlite3* KeptConnection(const QString& file);

// A copy of the database `file` as it stands, its log's pages included, made at `target`
// through the online backup API on the kept connection: a school of a figure's own to write
// into. Whether it was made.
bool CopyDatabase(const QString& file, const QString& target);

// What the floors and the program write while a figure runs is removed again with it, and so
// are the changes that the change history recorded of it (every raw connection records them
// too: the history's function is registered on every connection of the process): the entries
// numbered past the newest one standing when the mark was made, the newest end of the chain,
// whose older part stays whole.
class HistoryMark {
  public:
    explicit HistoryMark(const QString& file);
    ~HistoryMark();
    HistoryMark(const HistoryMark&) = delete;
    HistoryMark& operator=(const HistoryMark&) = delete;

    // The changes recorded since the mark whose key starts with `keyPrefix`.
    long long ChangesSince(const QString& keyPrefix) const;

  private:
    QString file_;
    long long newest_ = 0;
};

}  // namespace bench
