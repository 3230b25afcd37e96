#pragma once

#include <QString>
#include <QStringList>

namespace bench {

// The floor of one statement: open the file, prepare, bind every value as text, step through
// every column of every row, finalize and close. Returns the number of rows.
long long RawRead(const QString& file, const char* sql, const QStringList& values = {});

}  // namespace bench
