#pragma once

#include <QKeySequence>
#include <QString>
#include <functional>
#include <vector>

#include "shared/access.h"

namespace forms {
class Form;
}

namespace core {

class frmMain;

// Whether the signed-in operator's role opens a menu item: empty when it does, otherwise why
// not, in the words the item shows as its tooltip. An item without one is open to every role.
using Gate = std::function<QString(const shared::Access&)>;

// What the main window knows of a management screen: the menu item that shows it, where its
// window first appears and how to make it. The list is handed over from above (menu/), so
// core never includes a screen; its order is the order of the menu.
struct ScreenEntry {
    QString menuName;  // the menu item's object name, "claiMenu"
    QString caption;   // the menu item's text, "班级信息管理"
    int leftTwips;     // where the screen's window first appears in the workspace
    int topTwips;
    std::function<forms::Form*()> create;  // empty: the item shows nothing
    Gate gate = {};
};
using ScreenList = std::vector<ScreenEntry>;

// A command of the program's own "数据" menu (backup, restore, import, history): its item and
// what it does, given the main window it runs in. Like the screens, the list comes from
// above (menu/); its order is the order of the menu.
struct CommandEntry {
    QString menuName;  // the menu item's object name, "backupMenu"
    QString caption;   // the menu item's text, "备份数据库..."
    std::function<void(frmMain&)> run;
    QKeySequence shortcut = {};  // the item's key from anywhere in the main window, if any
    Gate gate = {};
};
using CommandList = std::vector<CommandEntry>;

}  // namespace core
