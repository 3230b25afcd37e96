// .xlsx workbooks, through libzip and Qt's XML stream reader.
#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QSet>
#include <QXmlStreamReader>
#include <deque>
#include <memory>

#include "exchange/limits.h"
#include "exchange/tablereader.h"

struct zip;
struct zip_file;

namespace exchange {

// One entry of the archive as a sequential device, unpacked as it is read. It stops, and says
// why, where the entry goes past the limits: its unpacked size, the share of unpacked to packed
// bytes, the bytes of one piece of XML (counted from the last Mark()).
class ZipEntryDevice : public QIODevice {
  public:
    enum class Stop { None, Failed, TooLarge, Packed, LongPiece };

    // `packed`: the entry's bytes in the archive; `most`: the most it may unpack to.
    ZipEntryDevice(zip_file* entry, qint64 packed, qint64 most, const ReadLimits& limits);
    ~ZipEntryDevice() override;
    bool isSequential() const override { return true; }
    qint64 unpacked() const { return unpacked_; }
    Stop stopped() const { return stop_; }
    // A piece of the XML ended here; the next one is counted from this point.
    void Mark() { mark_ = unpacked_; }
    // What the archive says the entry unpacks to: an entry too large by its own word is
    // refused before it is read. The bytes are counted as they come all the same.
    void Claim(qint64 unpacked);

  protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

  private:
    Stop Measure(qint64 unpacked) const;

    zip_file* entry_;
    qint64 packed_;
    qint64 most_;
    ReadLimits limits_;
    qint64 unpacked_ = 0;
    qint64 mark_ = 0;
    Stop stop_ = Stop::None;
};

// Reads the first sheet of a workbook row by row. Every part is streamed from the archive
// within the limits; the shared strings and the cell styles are read first, since any cell may
// refer to them, and only the strings are kept. Cells come as the operator sees them: shared
// and inline strings as written, numbers without a needless ".0", and a number in a date
// format as yyyy-mm-dd. Cells past the last column a sheet can have are left out.
class XlsxReader : public TableReader {
  public:
    explicit XlsxReader(const ReadLimits& limits = {}) : limits_(limits) {}
    ~XlsxReader() override;

    bool Open(const QString& file, QString& error);

    bool Next(ReadRow& row) override;
    qint64 Position() const override;
    qint64 Size() const override { return size_; }

    // A day number of a workbook (days since 1899-12-30, as the 1900 date system counts
    // them past February 1900) as yyyy-mm-dd.
    static QString DateOfSerial(double serial);

  private:
    // One part of the archive read as XML.
    struct Part {
        QString name;
        std::unique_ptr<ZipEntryDevice> device;
        QXmlStreamReader xml;
    };

    // False when the archive has no such part, or it cannot be opened (`error_` says so).
    bool OpenPart(const QString& name, qint64 most, Part& part);
    // The next piece of the part's XML.
    static QXmlStreamReader::TokenType Step(Part& part);
    // Why reading a part stopped short, in the operator's words; empty when it did not.
    QString PartProblem(const Part& part, qint64 row = 0) const;
    // The text of the element the part stands on, up to its end tag, without phonetic hints
    // (<rPh>); false when it holds more than a cell may.
    bool ElementText(Part& part, QString& text) const;
    bool FirstSheetPath(QString& path);
    bool ReadSharedStrings();
    bool ReadDateStyles();
    QString CellText(const QString& type, int style, const QString& value) const;

    ReadLimits limits_;
    zip* archive_ = nullptr;
    qint64 size_ = 0;
    qint64 sheetSize_ = 0;  // unpacked, as the archive gives it
    Part sheet_;
    std::deque<QString> shared_;  // a deque grows without copying what it holds
    QSet<int> dateStyles_;        // indexes of the cell formats that show a date
    qint64 lastRow_ = 0;
};

}  // namespace exchange
