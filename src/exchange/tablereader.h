// Reading a table from a file: CSV and text files, and .xlsx workbooks, one row at a time.
#pragma once

#include <QString>
#include <QStringList>
#include <memory>

#include "exchange/limits.h"

namespace exchange {

// One row of a file: where it begins (the line of a text file, the row number of a sheet,
// both counted from 1) and its cells, as the file spells them.
struct ReadRow {
    qint64 line = 0;
    QStringList cells;
};

// Gives a file's rows in order without holding them: a million-row file is read as it goes.
class TableReader {
  public:
    virtual ~TableReader() = default;

    // The next row that holds anything; false after the last one, or when the file cannot
    // be read further (Error() then says why).
    virtual bool Next(ReadRow& row) = 0;
    QString Error() const { return error_; }

    // How far reading has come, for a progress bar: a share of Size(), in bytes.
    virtual qint64 Position() const = 0;
    virtual qint64 Size() const = 0;

    // What the file turned out to be: the character set and the separator of a text file
    // (a workbook: "xlsx" and no separator).
    QString Encoding() const { return encoding_; }
    QChar Separator() const { return separator_; }
    // Whether the file's texts may carry the formula guard of the CSV writer (celltexts.h).
    virtual bool FormulaGuarded() const { return false; }

  protected:
    QString error_;
    QString encoding_;
    QChar separator_;
};

// Whether a file is read as a workbook (.xlsx), rather than as text.
bool IsWorkbook(const QString& file);

// Opens a file for reading. A text file is read in `encoding`, or in the character set
// DetectEncoding finds when `encoding` is empty; its separator (comma, semicolon or tab) is
// the one its first line uses most. Nothing when the file cannot be opened; `error` then
// holds the operator's message. A file that goes past `limits` is refused, when it is opened
// or when the reading comes to that point (Next() then fails and Error() says why).
std::unique_ptr<TableReader> OpenTable(const QString& file, const QString& encoding, QString& error,
                                       const ReadLimits& limits = {});

}  // namespace exchange
