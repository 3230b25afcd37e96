// Reading exported files back, past the program's own code: CSV with libcsv, the workbook's
// XML straight out of the zip.
#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

namespace readback {

struct CsvFile {
    bool byteOrderMark = false;
    // Every record ends in CR LF, and no CR or LF stands outside quotes otherwise.
    bool crlfRecords = false;
    bool parsed = false;  // libcsv in strict mode took the whole file
    QList<QStringList> rows;
};
CsvFile ReadCsv(const QString& path);

struct Workbook {
    bool opened = false;
    QString sheetName;
    int sheets = 0;
    QList<QStringList> rows;           // every row up to the last written, cells up to the widest
    QList<QList<bool>> bold;           // per cell of `rows`: set in a bold face
    QSet<QString> cellTypes;           // the t= of every written cell ("inlineStr", "s", ...)
    QList<QStringList> types;          // per cell of `rows`: its t= ("" for a number cell)
    QList<QStringList> numberFormats;  // per cell of `rows`: its number format's code
    int frozenRows = 0;                // the pane's ySplit when it is frozen
    QList<double> widths;              // per column from <cols>, 0 when not given
};
Workbook ReadXlsx(const QString& path);

// The names in a folder, hidden ones included (a temporary file left behind would show).
QStringList FolderEntries(const QString& folder);

}  // namespace readback
