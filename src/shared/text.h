#pragma once

#include "data/text.h"

namespace shared {

// Removes blanks (character 32) at both ends; tabs and line breaks stay.
using data::TrimBlanks;

}  // namespace shared
