#pragma once

#include <QString>

#include "data/rowset.h"

namespace shared {

// The text a grid shows for a row-set value: a date column as yyyy-mm-dd, a missing value as
// the empty text, anything else as its text.
QString CellText(const data::Field& field);

}  // namespace shared
