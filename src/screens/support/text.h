#pragma once

#include "base/text.h"

namespace screens {

// Every screen keeps its captions, messages and statements as UTF-8 constants at the top of its
// file and spells their QString as Text(kCaption).
using base::Text;

}  // namespace screens
