/*
 * Reads typed dates and times by pattern, then lets QDate and QTime reject values that no calendar
 * or clock has. ParseDateTimeText leaves the date part to ParseDateText, so both accept the same
 * forms.
 */
#include "data/dates.h"

#include <QRegularExpression>

#include "base/text.h"

namespace data {

namespace {

// Needs year, month and day as groups 1 to 3; `dashed` holds its separator in group 2 and so can't
// use it.
std::optional<QDate> DateOf(const QRegularExpressionMatch& m) {
    if (!m.hasMatch()) return std::nullopt;
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!date.isValid()) return std::nullopt;
    return date;
}

}  // namespace

std::optional<QDate> ParseDateText(const QString& text) {
    // The separator is captured once and must repeat, so "2006-3/5" is no date.
    static const QRegularExpression dashed(
        QStringLiteral("^(\\d{4})([-/.])(\\d{1,2})\\2(\\d{1,2})$"));
    static const QRegularExpression chinese(QStringLiteral("^(\\d{4})年(\\d{1,2})月(\\d{1,2})日$"));
    const QString t = base::TrimBlanks(text);
    if (const auto m = dashed.match(t); m.hasMatch()) {
        const QDate date(m.captured(1).toInt(), m.captured(3).toInt(), m.captured(4).toInt());
        if (date.isValid()) return date;
        return std::nullopt;
    }
    return DateOf(chinese.match(t));
}

std::optional<QDateTime> ParseDateTimeText(const QString& text) {
    // The first group takes everything up to the blanks before the time: "2006/3/5 8:05" splits
    // into "2006/3/5", 8 and 05.
    static const QRegularExpression withTime(
        QStringLiteral("^(.*\\S) +(\\d{1,2}):(\\d{2})(?::(\\d{2}))?$"));
    const QString t = base::TrimBlanks(text);
    // A date alone means its midnight.
    if (const auto date = ParseDateText(t)) return QDateTime(*date, QTime(0, 0));
    const auto m = withTime.match(t);
    if (!m.hasMatch()) return std::nullopt;
    const auto date = ParseDateText(m.captured(1));
    const QTime time(m.captured(2).toInt(), m.captured(3).toInt(),
                     m.captured(4).isEmpty() ? 0 : m.captured(4).toInt());
    if (!date || !time.isValid()) return std::nullopt;
    return QDateTime(*date, time);
}

}  // namespace data
