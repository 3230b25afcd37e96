#pragma once

#include <QDateTime>
#include <QString>
#include <functional>

namespace shared {

// A new row key of 14 characters: the local date and time as yymmddhhmmss followed by a
// two-digit number from 10 to 99 drawn at random.
QString NewRowKey();

// The same from a given moment and a given number 10..99 (what NewRowKey draws).
QString RowKeyOf(const QDateTime& now, int number);

// Tests replace the clock and the random source; empty functions restore the real ones.
void SetRowKeySources(std::function<QDateTime()> clock, std::function<int()> draw);

}  // namespace shared
