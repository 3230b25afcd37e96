// How much of a file the readers take in. A file comes from anywhere (a mail, a stick, a web
// page), and a small one can claim or unpack to any size; every reader keeps within these,
// and refuses a file that goes past them with the operator's message, rather than trying to
// hold it and taking the program down.
#pragma once

#include <QtGlobal>

namespace exchange {

struct ReadLimits {
    // The last column a sheet can have (XFD); cells and fields past it are left out.
    int columns = 16384;
    // The most characters a spreadsheet program lets a cell hold.
    qint64 cellChars = 32767;
    // One row: all its cells, in characters (of a text file: all its lines, in bytes of
    // UTF-8). No record of a school comes near it, and every buffer of a reader stays within it.
    qint64 rowSize = qint64{1} << 20;
    // The sheet, unpacked: it is streamed, so this bounds the time a file can take, not the
    // memory (a million rows of a school are about 500 MB).
    qint64 sheetBytes = qint64{4} << 30;
    // Every other part of a workbook, unpacked.
    qint64 partBytes = qint64{1} << 30;
    // The shared strings, as kept in memory while the sheet is read.
    qint64 heldBytes = qint64{512} << 20;
    // One piece of XML (a tag, a run of text between tags): the stream reader holds it whole.
    qint64 tokenBytes = qint64{1} << 20;
    // Unpacked bytes per packed byte. The XML of real workbooks packs 8 to 20 times; a part
    // of repeated bytes packs a thousand times, which is what a zip bomb is made of. Small
    // parts may pack as they like.
    qint64 ratio = 100;
    qint64 ratioFrom = qint64{4} << 20;
};

}  // namespace exchange
