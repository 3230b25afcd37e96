#pragma once

#include <QString>

namespace shared {

// The valid-date test: yyyy-m-d or yyyy-mm-dd with "-", "/" or "." between the parts, or
// yyyy年m月d日; real calendar days and four-digit years only.
bool IsDate(const QString& text);

// A text that passes IsDate, written as yyyy-mm-dd; any other text comes back unchanged.
QString FormatDate(const QString& text);

}  // namespace shared
