#pragma once

#include "core/screenlist.h"

namespace menu {

// Every management screen, in the order of the main window's menu: the one list from which
// the menu, the desktop program and the screenshots are built. A new screen is one more
// entry in screens.cpp (and its library in the CMake file beside it).
core::ScreenList Screens();

}  // namespace menu
