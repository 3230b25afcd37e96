// How a text stands in a cell of an exported file and how it reads back: each rule that a
// writer applies has its inverse here, beside it, so that a file the program writes gives back
// exactly the texts that were written.
#pragma once

#include <QString>
#include <QStringView>
#include <optional>
#include <string>
#include <string_view>

namespace exchange {

// ---- CSV: the formula guard. A text that begins with = + - @, a tab or a carriage return is
// written with an apostrophe before it, so that no spreadsheet program runs it as a formula. A
// text that already begins with apostrophes before one of those gets one more, so that the
// reader can take exactly one away from every text that shows the guard.
bool NeedsFormulaGuard(std::string_view text);
QString WithoutFormulaGuard(const QString& cell);

// ---- Workbooks: numbers. The number a text is when a number cell shows it exactly as the text
// reads: plain decimal digits with at most one point, no needless zero, no sign, no exponent
// ("90.5", "100"; not "090", "90.50", "1e3"). Anything else stays a text cell.
std::optional<double> PlainNumber(std::string_view text);
// How a number cell reads: whole numbers without ".0", others with up to 15 significant digits.
QString NumberText(double value);
// The digits after the point of a plain number's text.
int DecimalPlaces(std::string_view text);

// ---- Workbooks: escapes. A workbook's text stands for a character it cannot hold by _xHHHH_
// (the library writes a carriage return as _x000D_); a text that holds such a sequence itself
// has its underscore written as _x005F_, as office programs do.
std::string EscapedUnderscores(std::string_view text);
QString Unescaped(const QString& text);

}  // namespace exchange
