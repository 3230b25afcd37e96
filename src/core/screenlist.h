#pragma once

#include <QString>
#include <functional>
#include <vector>

namespace forms {
class Form;
}

namespace core {

// What the main window knows of a management screen: the menu item that shows it and how to
// make it. The program's main() hands the list over, so core never includes a screen.
struct ScreenEntry {
    QString menuName;  // "claiMenu"
    int leftTwips;     // where the screen's window first appears in the workspace
    int topTwips;
    std::function<forms::Form*()> create;
};
using ScreenList = std::vector<ScreenEntry>;

}  // namespace core
