/*
 * Chooses a reader by the file's extension alone, in capitals or not, without looking at the
 * contents. The caller gets a reader that is already open, or null with `error` filled in.
 */
#include "exchange/tablereader.h"

#include <QFileInfo>

#include "exchange/csvreader.h"
#include "exchange/xlsxreader.h"

namespace exchange {

bool IsWorkbook(const QString& file) {
    return QFileInfo(file).suffix().compare(QLatin1String("xlsx"), Qt::CaseInsensitive) == 0;
}

std::unique_ptr<TableReader> OpenTable(const QString& file, const QString& encoding, QString& error,
                                       const ReadLimits& limits) {
    if (IsWorkbook(file)) {
        auto reader = std::make_unique<XlsxReader>(limits);
        if (!reader->Open(file, error)) return nullptr;
        return reader;
    }
    // Whatever is not named .xlsx is read as text; `encoding` matters only here.
    auto reader = std::make_unique<CsvReader>(limits);
    if (!reader->Open(file, encoding, error)) return nullptr;
    return reader;
}

}  // namespace exchange
