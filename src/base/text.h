#pragma once

#include <QString>
#include <QStringView>

namespace base {

// The program's texts (captions, messages, statements, face names) are UTF-8 constants at the
// top of the file that uses them; this is the one way they become a QString. The build forbids
// the implicit conversion from char* (QT_NO_CAST_FROM_ASCII), so that every conversion is
// written out and a stray literal cannot slip into a QString unseen.
inline QString Text(const char* utf8) { return QString::fromUtf8(utf8); }

// Removes blanks (character 32) at both ends; tabs and line breaks stay. The one rule of
// trimming in the program: statements, stored values, typed entries and captions all go
// through it. It lives below every layer, header only, so that the control layer can trim a
// caption without reaching the data layer.
inline QString TrimBlanks(const QString& text) {
    if (text.isEmpty() || (text.front() != u' ' && text.back() != u' ')) return text;
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text.at(first) == u' ') ++first;
    while (last > first && text.at(last - 1) == u' ') --last;
    return text.mid(first, last - first);
}

// Whether `text` is nothing but blanks (or nothing): what TrimBlanks leaves empty, asked
// without making the trimmed text.
inline bool OnlyBlanks(QStringView text) {
    for (const QChar c : text)
        if (c != u' ') return false;
    return true;
}

}  // namespace base
