#pragma once

#include "base/blanks.h"

namespace data {

// Removes blanks (character 32) at both ends; tabs and line breaks stay. The one rule of
// trimming in the program: statements, stored values and typed entries all go through it.
using base::TrimBlanks;

}  // namespace data
