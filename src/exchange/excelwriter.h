// Excel workbooks (.xlsx) of one sheet, through libxlsxwriter.
#pragma once

#include <QString>
#include <utility>
#include <vector>

#include "exchange/table.h"

namespace exchange {

// Writes the captions and then every row of `source` to `file` as a workbook of one sheet
// named `sheetName` (cut to what Excel allows). Every cell is text, so that student numbers
// keep their leading zeros and dates stay as shown, except in the source's number columns,
// where a text that reads as a plain number is a number cell showing that same text
// (celltexts.h); the caption row is bold and frozen; the
// columns take the source's widths. Rows go to the file as they come (libxlsxwriter's
// constant-memory mode), so a million rows need no more memory than one.
//
// The file appears only when complete: a cancelled or failed write leaves no file. On failure
// `error` holds the operator's message.
Outcome WriteXlsx(const QString& file, const QString& sheetName, TableSource& source,
                  const Progress& progress, QString& error);
// The same with a sheet for each source, in order (the progress counts the rows of all).
Outcome WriteXlsxSheets(const QString& file,
                        const std::vector<std::pair<QString, TableSource*>>& sheets,
                        const Progress& progress, QString& error);

// The name Excel accepts for a sheet: no []:*?/\ , no apostrophe at either end, at most 31
// characters, never empty.
QString SheetName(const QString& caption);

}  // namespace exchange
