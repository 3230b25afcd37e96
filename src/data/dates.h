#pragma once

#include <QDate>
#include <QString>
#include <optional>

namespace data {

// Reads a date typed by an operator: yyyy-m-d with "-", "/" or "." between the parts (one or
// two digits for month and day), or yyyy年m月d日. Only real calendar days with four-digit years
// are dates. Blanks around the text are ignored.
std::optional<QDate> ParseDateText(const QString& text);

// Reads a moment: a date as above, optionally followed by a blank and hh:mm or hh:mm:ss.
std::optional<QDateTime> ParseDateTimeText(const QString& text);

// The stored forms of the two date kinds.
inline constexpr auto kDateFormat = "yyyy-MM-dd";
inline constexpr auto kDateTimeFormat = "yyyy-MM-dd HH:mm:ss";

}  // namespace data
