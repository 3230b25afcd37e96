/*
 * Prepares the picture of the roles window with accounts of several roles in its grid. The scene
 * inserts the accounts, triggers the menu action, then searches the workspace for the subwindow
 * that holds the roles screen and clicks one account's row. If no such subwindow exists, the main
 * window is the picture.
 */
#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>

#include "core/main/frmMain.h"
#include "fixture/gui.h"
#include "fixture/screentest.h"
#include "forms/grid.h"
#include "screens/roles/frmroles.h"
#include "screenshots/scenes.h"

namespace screenshots {

std::vector<Scene> RolesScenes() {
    return {
        {QStringLiteral("frmroles"),
         [](fixture::TempDatabase& db, core::frmMain& main) -> QWidget* {
             // Accounts of their own, added last, so that no earlier picture changes and every
             // later one still runs as an administrator.
             db.Exec(QStringLiteral(
                 "insert into user_Form values ('王明', 'x', '2006-09-01 08:00:00'), "
                 "('李华', 'x', '2006-09-01 08:00:00'), ('刘芳', 'x', '2006-09-01 08:00:00'), "
                 "('查询员', 'x', '2006-09-01 08:00:00')"));
             // Names repeat those just put in user_Form. The third value lists class numbers,
             // separated by commas when there are several, and is empty for the last two accounts.
             db.Exec(
                 QStringLiteral("insert into role_Form values ('王明', '教师', '20060101'), "
                                "('李华', '教师', '20060101,20060102'), ('刘芳', '教务', ''), "
                                "('查询员', '查询', '')"));
             fixture::Find<QAction>(&main, QStringLiteral("rolesMenu"))->trigger();
             for (QMdiSubWindow* child : main.Workspace()->subWindowList()) {
                 auto* window = qobject_cast<screens::frmroles*>(child->widget());
                 if (!window) continue;
                 // Row 0 is left out of the search. Without a match nothing is clicked and the
                 // window is still returned.
                 for (int row = 1; row < window->grdRoles->rows(); ++row)
                     if (window->grdRoles->textMatrix(row, 0) == QStringLiteral("李华"))
                         fixture::ClickCell(*window->grdRoles, row, 0);
                 return child;
             }
             return &main;
         }},
    };
}

}  // namespace screenshots
