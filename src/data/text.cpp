/*
 * Trims spaces by narrowing an index range from both ends.
 */
#include "data/text.h"

namespace data {

QString TrimBlanks(const QString& text) {
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text.at(first) == u' ') ++first;
    while (last > first && text.at(last - 1) == u' ') --last;
    // For "  " first reaches last at 2, so the result is empty.
    return text.mid(first, last - first);
}

}  // namespace data
