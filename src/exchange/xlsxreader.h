// .xlsx workbooks, through libzip and Qt's XML stream reader.
#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QSet>
#include <QXmlStreamReader>
#include <memory>
#include <vector>

#include "exchange/tablereader.h"

struct zip;
struct zip_file;

namespace exchange {

// One entry of the archive as a sequential device, unpacked as it is read.
class ZipEntryDevice : public QIODevice {
  public:
    explicit ZipEntryDevice(zip_file* entry) : entry_(entry) { open(QIODevice::ReadOnly); }
    bool isSequential() const override { return true; }
    qint64 unpacked() const { return unpacked_; }

  protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

  private:
    zip_file* entry_;
    qint64 unpacked_ = 0;
};

// Reads the first sheet of a workbook row by row. The sheet's XML is streamed from the
// archive; the shared strings and the cell styles are read whole first, since any cell may
// refer to them. Cells come as the operator sees them: shared and inline strings as written,
// numbers without a needless ".0", and a number in a date format as yyyy-mm-dd.
class XlsxReader : public TableReader {
  public:
    ~XlsxReader() override;

    bool Open(const QString& file, QString& error);

    bool Next(ReadRow& row) override;
    qint64 Position() const override;
    qint64 Size() const override { return size_; }

    // A day number of a workbook (days since 1899-12-30, as the 1900 date system counts
    // them past February 1900) as yyyy-mm-dd.
    static QString DateOfSerial(double serial);

  private:
    bool ReadEntry(const QString& name, QByteArray& bytes, bool required);
    QString FirstSheetPath();
    void ReadSharedStrings(const QByteArray& xml);
    void ReadDateStyles(const QByteArray& xml);
    QString CellText(const QString& type, int style, const QString& value) const;

    zip* archive_ = nullptr;
    zip_file* sheet_ = nullptr;
    qint64 size_ = 0;
    qint64 sheetSize_ = 0;  // unpacked
    std::unique_ptr<ZipEntryDevice> device_;
    QXmlStreamReader xml_;
    std::vector<QString> shared_;
    QSet<int> dateStyles_;  // indexes of the cell formats that show a date
    qint64 lastRow_ = 0;
};

}  // namespace exchange
