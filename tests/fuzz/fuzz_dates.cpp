// The date test on any text: it never fails on one, a date it accepts is a real calendar day
// with a four-digit year, and its stored form reads back as the same day.

#include <QDate>
#include <QString>
#include <cstdint>
#include <cstdlib>

#include "data/dates.h"
#include "shared/dates.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char*>(bytes), static_cast<qsizetype>(size));
    const auto date = data::ParseDateText(text);
    if (shared::IsDate(text) != date.has_value()) std::abort();
    const QString formatted = shared::FormatDate(text);
    if (!date) {
        if (formatted != text) std::abort();
    } else {
        if (!date->isValid() || date->year() < 1 || date->year() > 9999) std::abort();
        if (formatted.size() != 10 || data::ParseDateText(formatted) != date) std::abort();
    }
    // A moment holds the same day as the date it starts with.
    if (const auto moment = data::ParseDateTimeText(text)) {
        if (!moment->isValid()) std::abort();
        if (date && moment->date() != *date) std::abort();
    }
    return 0;
}
