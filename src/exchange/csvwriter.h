// CSV files a spreadsheet program opens as they are meant.
#pragma once

#include <QString>
#include <string>
#include <string_view>

#include "exchange/table.h"

namespace exchange {

// Writes the captions and then every row of `source` to `file` as CSV: UTF-8 with a byte order
// mark (without it a spreadsheet program reads Chinese text in the local code page), RFC 4180
// quoting, CRLF line ends. A cell that begins with = + - @, a tab or a carriage return gets a
// leading apostrophe, so that no spreadsheet program runs it as a formula (celltexts.h: the
// import takes it away again).
//
// The file appears only when complete: a cancelled or failed write leaves no file (and an
// existing file of that name as it was). On failure `error` holds the operator's message.
Outcome WriteCsv(const QString& file, TableSource& source, const Progress& progress,
                 QString& error);

// One cell as WriteCsv writes it, appended to `out`: guarded and quoted as needed.
void AppendCsvCell(std::string& out, std::string_view text);

}  // namespace exchange
