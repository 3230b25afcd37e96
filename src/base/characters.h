#pragma once

#include <QString>
#include <QStringView>

namespace base {

// Characters that no entry box takes and no user name holds. Each of them is either unseen on
// the screen or changes how the text around it is shown: a right-to-left mark before "S001"
// makes a second student that every list shows as "S001", U+202E makes "\u202e三张" read
// "张三", and a NUL cuts the text short in every other tool that reads the file. A key or a
// name that looks the same must be the same.
inline bool IsHiddenCharacter(char32_t c) {
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return true;  // the C0 and C1 controls, DEL
    if (c == 0x061C) return true;                           // the Arabic letter mark
    if (c >= 0x200B && c <= 0x200F) return true;            // zero-width space, joiners, LRM, RLM
    if (c >= 0x2028 && c <= 0x202E) return true;  // line and paragraph separators, embeddings
    if (c >= 0x2060 && c <= 0x2064) return true;  // word joiner, invisible operators
    if (c >= 0x2066 && c <= 0x2069) return true;  // the isolates
    if (c == 0xFEFF) return true;                 // zero-width no-break space (byte order mark)
    if (c >= 0xD800 && c <= 0xDFFF) return true;  // half of a pair: no character at all
    return false;
}

// The digits 0 to 9 and the point, as a score is written; no other digits.
inline bool IsDecimalCharacter(char32_t c) { return (c >= u'0' && c <= u'9') || c == u'.'; }

// A line break that a box of several lines keeps: "\n", or "\r" as pasted text brings it.
inline bool IsLineBreak(char32_t c) { return c == u'\n' || c == u'\r'; }

// Calls `visit` with every character of `text` (a pair of halves as one) until it returns
// false; says whether it went through to the end.
template <class Visit>
bool EveryCharacter(QStringView text, Visit visit) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text.at(i).unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            ++i;
        }
        if (!visit(c)) return false;
    }
    return true;
}

// Whether `text` holds no hidden character; line breaks are allowed where `lineBreaks` says so.
inline bool HoldsNoHiddenCharacter(QStringView text, bool lineBreaks = false) {
    return EveryCharacter(text, [lineBreaks](char32_t c) {
        return !IsHiddenCharacter(c) || (lineBreaks && IsLineBreak(c));
    });
}

}  // namespace base
