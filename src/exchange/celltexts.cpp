#include "exchange/celltexts.h"

#include <cmath>

namespace exchange {

namespace {

// The first characters a spreadsheet program takes as the start of a formula.
constexpr std::string_view kFormulaStarts("=+-@\t\r", 6);
constexpr char kGuard = '\'';

bool IsHex(char16_t c) {
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f');
}

// Whether `text` holds _xHHHH_ at `at`; `unit` gives the code unit at a position.
template <class Unit>
bool EscapeAt(std::size_t size, std::size_t at, Unit unit) {
    // The size test comes first, so no unit past the end is read.
    if (at + 7 > size || unit(at) != u'_' || unit(at + 1) != u'x' || unit(at + 6) != u'_')
        return false;
    for (std::size_t i = at + 2; i < at + 6; ++i)
        if (!IsHex(unit(i))) return false;
    return true;
}

}  // namespace

bool NeedsFormulaGuard(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size() && text[at] == kGuard) ++at;
    // A text of nothing but apostrophes needs no guard.
    return at < text.size() && kFormulaStarts.find(text[at]) != std::string_view::npos;
}

QString WithoutFormulaGuard(const QString& cell) {
    if (!cell.startsWith(QLatin1Char(kGuard))) return cell;
    const QByteArray rest = cell.mid(1).toUtf8();
    // "'=1" gives "=1" and "''=1" gives "'=1", but "'abc" keeps its apostrophe.
    return NeedsFormulaGuard(std::string_view(rest.constData(), std::size_t(rest.size())))
               ? cell.mid(1)
               : cell;
}

std::optional<double> PlainNumber(std::string_view text) {
    if (text.empty() || text.size() > 15) return std::nullopt;
    int points = 0;
    for (const char c : text) {
        if (c == '.') {
            ++points;
        } else if (c < '0' || c > '9') {
            return std::nullopt;
        }
    }
    if (points > 1) return std::nullopt;
    bool ok = false;
    const double value = QString::fromLatin1(text.data(), qsizetype(text.size())).toDouble(&ok);
    if (!ok || !std::isfinite(value)) return std::nullopt;
    // "90.50" formats as "90.5" and "0.00001" as "1e-05", so both stay text.
    if (NumberText(value) != QLatin1String(text.data(), qsizetype(text.size())))
        return std::nullopt;
    return value;
}

QString NumberText(double value) {
    // The bound keeps the cast to qint64 in range.
    if (std::isfinite(value) && value == std::floor(value) && std::fabs(value) < 1e15)
        return QString::number(static_cast<qint64>(value));
    return QString::number(value, 'g', 15);
}

int DecimalPlaces(std::string_view text) {
    const std::size_t point = text.find('.');
    return point == std::string_view::npos ? 0 : int(text.size() - point - 1);
}

std::string EscapedUnderscores(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The underscore pushed next completes the escape: "_x000D_" becomes "_x005F_x000D_".
        if (EscapeAt(text.size(), i, [text](std::size_t at) { return char16_t(text[at]); }))
            out.append("_x005F");
        out.push_back(text[i]);
    }
    return out;
}

QString Unescaped(const QString& text) {
    if (!text.contains(QLatin1String("_x"))) return text;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (EscapeAt(std::size_t(text.size()), std::size_t(i),
                     [&text](std::size_t at) { return text.at(qsizetype(at)).unicode(); })) {
            out += QChar(char16_t(text.mid(i + 2, 4).toUShort(nullptr, 16)));
            // With the loop's own step this passes all seven units; the decoded character is not
            // scanned again, so "_x005F_x000D_" gives "_x000D_".
            i += 6;
            continue;
        }
        out += text.at(i);
    }
    return out;
}

}  // namespace exchange
