#include "shared/celltext.h"

#include "shared/dates.h"

namespace shared {

QString CellText(const data::Field& field) {
    if (field.IsNull()) return {};
    if (field.Type() == data::kTypeDate) return FormatDate(field.Text());
    return field.Text();
}

}  // namespace shared
