#include "shared/dates.h"

#include "base/text.h"
#include "data/dates.h"

namespace shared {

// The data layer reads dates the same way when it stores them, so the rule lives there once.
bool IsDate(const QString& text) { return data::ParseDateText(text).has_value(); }

QString FormatDate(const QString& text) {
    const auto date = data::ParseDateText(text);
    return date ? date->toString(base::Text(data::kDateFormat)) : text;
}

}  // namespace shared
