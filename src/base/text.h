#pragma once

#include <QString>

namespace base {

// The program's texts (captions, messages, statements, face names) are UTF-8 constants at the
// top of the file that uses them; this is the one way they become a QString. The build forbids
// the implicit conversion from char* (QT_NO_CAST_FROM_ASCII), so that every conversion is
// written out and a stray literal cannot slip into a QString unseen.
inline QString Text(const char* utf8) { return QString::fromUtf8(utf8); }

}  // namespace base
