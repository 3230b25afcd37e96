// The windows of the program's own that a workspace holds at most once.
#pragma once

#include <QMdiArea>
#include <QMdiSubWindow>

#include "data/database.h"
#include "forms/form.h"
#include "forms/messagebox.h"

namespace screens::support {

// Shows the workspace's window of kind `Window`: brought to the front when it stands, made
// and placed at `leftTwips`, `topTwips` when there is none.
template <class Window>
Window* ShowOnce(QMdiArea* workspace, int leftTwips, int topTwips) {
    for (QMdiSubWindow* window : workspace->subWindowList()) {
        if (auto* open = qobject_cast<Window*>(window->widget())) {
            window->showNormal();
            workspace->setActiveSubWindow(window);
            window->raise();
            return open;
        }
    }
    auto* window = new Window;
    forms::ShowMdiChild(workspace, window, leftTwips, topTwips);
    return window;
}

// Whether the database holds the program's own table `table` that a window shows. One made
// before it, where the desks' role may not add tables (a server's: a file gets its tables as
// it opens), has none until its owner runs the program: the operator is told `missing`, which
// says so and what to do, instead of the failure of a read, and the window does not open.
// When the question itself fails, the window opens and its read tells the failure.
inline bool OwnTableStands(const QString& table, const QString& missing) {
    bool holds = false;
    QString status;
    if (!data::DatabaseHoldsTable(table, holds, status) || holds) return true;
    forms::MsgBox(missing, base::Text(forms::kWarningTitle));
    return false;
}

}  // namespace screens::support
