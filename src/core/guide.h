#pragma once

// The office guide (docs/guide/zh_CN.md) in a window of the program's own, opened by F1 from
// the main window.

#include <QString>

class QWidget;

namespace core {

// The guide the program shows: the installed copy, found from the program's own folder as the
// install rules lay it out (bin/ -> share/doc/quillon/guide/), or else the copy in the source
// tree the program was built from (a program run from its build folder). Empty when neither
// is there. `programFolder` is the folder of the executable.
QString GuideFile(const QString& programFolder);

// Shows the guide with its pictures in its own window, one for the process, brought to the
// front when it is open already; says so when there is no guide to show.
void ShowGuide(QWidget* over);

}  // namespace core
