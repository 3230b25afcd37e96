// CSV and text files, through libcsv.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QStringDecoder>
#include <deque>
#include <memory>

#include "exchange/limits.h"
#include "exchange/tablereader.h"

struct csv_parser;

namespace exchange {

// Reads a text file of separated values in one of the encodings of DetectEncoding: the bytes
// are turned into UTF-8 first, so that a separator or a quote is one byte whatever the file's
// character set, and then parsed by libcsv line by line, which gives every row the line it
// starts on. Quoted fields may hold separators, quotes ("") and line breaks. A line ends at
// "\n", "\r\n" or a lone "\r". A row longer than the limits allow refuses the file, and fields
// past the last column are left out, so that what the reader holds stays within the limits.
class CsvReader : public TableReader {
  public:
    explicit CsvReader(const ReadLimits& limits = {});
    ~CsvReader() override;

    // `encoding` empty: found from the first bytes. False with the operator's message in
    // `error` when the file cannot be read.
    bool Open(const QString& file, const QString& encoding, QString& error);

    bool Next(ReadRow& row) override;
    qint64 Position() const override { return file_.pos(); }
    qint64 Size() const override { return size_; }
    bool FormulaGuarded() const override { return true; }

    // The separator a first line uses most: comma, semicolon or tab (outside quotes).
    static QChar GuessSeparator(const QByteArray& firstLineUtf8);

  private:
    bool FillLines();
    // Where the line that begins at pendingStart_ ends (past its line break), or -1 while the
    // line is not complete yet.
    qsizetype LineEnd() const;
    bool TooLong(qint64 bytes, qint64 line);
    void Feed(const char* data, size_t length);
    static void OnField(void* field, size_t length, void* self);
    static void OnRowEnd(int terminator, void* self);

    ReadLimits limits_;
    QFile file_;
    qint64 size_ = 0;
    std::unique_ptr<QStringDecoder> decoder_;
    std::unique_ptr<csv_parser> parser_;
    QByteArray pending_;  // decoded UTF-8 not yet given to the parser
    qsizetype pendingStart_ = 0;
    bool atEnd_ = false;
    bool finished_ = false;
    qint64 linesFed_ = 0;      // complete lines given to the parser
    qint64 rowStartLine_ = 1;  // where the row being parsed began
    bool rowOpen_ = false;     // a row has begun and not yet ended
    qint64 rowBytes_ = 0;      // of the row being parsed, given to the parser so far
    QStringList cells_;
    std::deque<ReadRow> ready_;
};

}  // namespace exchange
