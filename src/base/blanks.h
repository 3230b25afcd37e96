#pragma once

#include <QString>

namespace base {

// Removes blanks (character 32) at both ends; tabs and line breaks stay. The one rule of
// trimming in the program: statements, stored values, typed entries and captions all go
// through it. It lives below every layer, header only, so that the control layer can trim a
// caption without reaching the data layer; the others know it as data::TrimBlanks and
// shared::TrimBlanks.
inline QString TrimBlanks(const QString& text) {
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text.at(first) == u' ') ++first;
    while (last > first && text.at(last - 1) == u' ') --last;
    return text.mid(first, last - first);
}

}  // namespace base
