#pragma once

#include "core/screenlist.h"

namespace menu {

// The commands of the program's own "数据" menu, in its order: the one list from which the
// menu is built. A new command is one more entry in commands.cpp.
core::CommandList DataCommands();

// The commands of the "教务" menu of the program's own score work, in its order.
core::CommandList TeachCommands();

}  // namespace menu
