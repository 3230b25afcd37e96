#pragma once

#include <QString>

namespace shared {

// Removes blanks (character 32) at both ends; tabs and line breaks stay.
QString TrimBlanks(const QString& text);

}  // namespace shared
