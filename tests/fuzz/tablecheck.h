// What every reader of imported files promises on any input, shared by the CSV and the
// workbook targets: rows in order with a line each, no row blank, no row past the last column,
// the operator's words when it stops short, and limits that change only where a file stops
// being read, never what is read before that point.
#pragma once

#include <QString>
#include <cstdlib>
#include <memory>

#include "base/text.h"
#include "exchange/tablereader.h"

namespace fuzzcheck {

struct Whole {
    QList<exchange::ReadRow> rows;
    QString openError;
    QString error;
};

// Limits a few kilobytes wide, so that a small input reaches each of them; the columns stay as
// they are, since leaving cells out changes which rows are blank.
inline exchange::ReadLimits Narrow() {
    exchange::ReadLimits limits;
    limits.cellChars = 64;
    limits.rowSize = 512;
    limits.tokenBytes = 1024;
    limits.sheetBytes = 16384;
    limits.partBytes = 8192;
    limits.heldBytes = 4096;
    limits.ratio = 4;
    limits.ratioFrom = 2048;
    return limits;
}

// Reads a file to its end and checks every row as it comes.
inline Whole ReadAndCheck(const QString& file, const QString& encoding,
                          const exchange::ReadLimits& limits, bool sheet) {
    Whole whole;
    std::unique_ptr<exchange::TableReader> reader =
        exchange::OpenTable(file, encoding, whole.openError, limits);
    if (!reader) {
        if (whole.openError.isEmpty()) std::abort();
        return whole;
    }
    if (!whole.openError.isEmpty()) std::abort();
    exchange::ReadRow row;
    qint64 last = 0;
    while (reader->Next(row)) {
        // A text file's rows begin on later lines each time; a sheet's rows carry the numbers
        // the sheet gives them, which only a spreadsheet program keeps in order.
        if (row.line <= 0 || (!sheet && row.line <= last)) std::abort();
        last = row.line;
        if (row.cells.size() > limits.columns) std::abort();
        bool blank = true;
        qint64 held = 0;
        for (const QString& cell : row.cells) {
            if (!base::TrimBlanks(cell).isEmpty()) blank = false;
            if (sheet && cell.size() > limits.cellChars) std::abort();
            held += cell.size();
        }
        if (blank || (sheet && held > limits.rowSize)) std::abort();
        if (reader->Position() < 0 || reader->Position() > reader->Size()) std::abort();
        whole.rows << row;
    }
    whole.error = reader->Error();
    return whole;
}

// The operator's message: one of the readers' own, which all begin in Chinese.
inline void CheckWords(const QString& message) {
    if (message.isEmpty()) return;
    for (const char* start : {"文件", "工作簿", "工作表", "读取文件出错", "不支持的字符集"})
        if (message.startsWith(QString::fromUtf8(start))) return;
    std::abort();
}

// What narrower limits read is what the defaults read, up to where they stop; a file they
// read whole, the defaults read the same.
inline void CheckNarrowed(const Whole& narrow, const Whole& full) {
    CheckWords(narrow.openError);
    CheckWords(narrow.error);
    CheckWords(full.openError);
    CheckWords(full.error);
    if (narrow.rows.size() > full.rows.size()) std::abort();
    for (qsizetype i = 0; i < narrow.rows.size(); ++i)
        if (narrow.rows[i].line != full.rows[i].line || narrow.rows[i].cells != full.rows[i].cells)
            std::abort();
    const bool narrowWhole = narrow.openError.isEmpty() && narrow.error.isEmpty();
    if (narrowWhole && (narrow.rows.size() != full.rows.size() || !full.openError.isEmpty() ||
                        !full.error.isEmpty()))
        std::abort();
}

}  // namespace fuzzcheck
