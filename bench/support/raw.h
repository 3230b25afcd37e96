#pragma once

#include <QString>
#include <QStringList>

#include "forms/cellstore.h"

namespace benchmark {
class State;
}

namespace bench {

// Whether a statement read at least the rows its figure claims to measure; otherwise the run
// is given up with an error, so that no figure stands for a lookup that found nothing.
bool ReadEnough(benchmark::State& state, long long read, long long least);

// The floor of one statement: open the file, prepare, bind every value as text, step through
// every column of every row, finalize and close. Returns the number of rows.
long long RawRead(const QString& file, const char* sql, const QStringList& values = {});

// The floor of filling a grid: the same, with every row's texts appended as they come, in
// UTF-8, to `cells` (the grid's own store), which takes as many columns as the statement.
long long RawReadIntoCells(const QString& file, const char* sql, forms::CellStore& cells,
                           const QStringList& values = {});

}  // namespace bench
