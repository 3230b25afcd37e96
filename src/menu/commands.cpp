#include "menu/commands.h"

#include "core/main/frmMain.h"

namespace menu {

core::CommandList DataCommands() { return {}; }

}  // namespace menu
