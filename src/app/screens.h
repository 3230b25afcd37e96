#pragma once

#include "core/screenlist.h"

namespace app {

// The management screens the main window's menu shows.
core::ScreenList Screens();

}  // namespace app
