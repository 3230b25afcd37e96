// The windows of the program's own that a workspace holds at most once.
#pragma once

#include <QMdiArea>
#include <QMdiSubWindow>

#include "forms/form.h"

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

}  // namespace screens::support
