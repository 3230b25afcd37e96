// Which character set a text file is written in.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace exchange {

// The character sets the import offers, by the names it shows: what the office programs of a
// Chinese school save (GB18030 also reads GBK and GB2312 files, of which it is a superset).
QStringList Encodings();

// The character set of a file that begins with `head`: a byte order mark decides first, then
// the bytes themselves (UTF-16 without a mark, well-formed UTF-8), then uchardet; what
// nothing recognises is taken for GB18030, the local code page of the files met most.
QString DetectEncoding(const QByteArray& head);

// The number of bytes the byte order mark of `encoding` takes at the start of `head`: 0 when
// there is none.
int ByteOrderMarkLength(const QByteArray& head, const QString& encoding);

}  // namespace exchange
