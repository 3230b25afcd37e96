#include "shared/celltext.h"

#include "shared/dates.h"

namespace shared {

namespace {

// Dates are stored as yyyy-mm-dd already; only a text written some other way needs the
// date test's full reading.
bool IsStoredDateForm(const QString& text) {
    if (text.size() != 10 || text.at(4) != u'-' || text.at(7) != u'-') return false;
    for (const int i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (!text.at(i).isDigit()) return false;
    return true;
}

bool IsStoredDateForm(std::string_view utf8) {
    if (utf8.size() != 10 || utf8[4] != '-' || utf8[7] != '-') return false;
    for (const int i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (utf8[i] < '0' || utf8[i] > '9') return false;
    return true;
}

}  // namespace

std::string_view CellUtf8(const data::Field& field, std::string& scratch) {
    const std::string_view stored = field.Utf8();
    if (field.Type() != data::kTypeDate || IsStoredDateForm(stored)) return stored;
    scratch = CellText(field).toStdString();
    return scratch;
}

QString CellText(const data::Field& field) {
    QString text = field.Text();
    if (field.Type() == data::kTypeDate && !IsStoredDateForm(text)) return FormatDate(text);
    return text;
}

}  // namespace shared
