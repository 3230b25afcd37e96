/*
 * Sets up the picture of the find window with a short text typed and its results showing. The
 * extra students go into the database before the window opens, and the text is set only after
 * WaitForKeys.
 */
#include <QMdiArea>
#include <QMdiSubWindow>

#include "core/main/frmMain.h"
#include "fixture/gui.h"
#include "forms/textbox.h"
#include "screens/find/frmfind.h"
#include "screenshots/scenes.h"

namespace screenshots {

std::vector<Scene> FindScenes() {
    return {
        {QStringLiteral("frmfind"),
         [](fixture::TempDatabase& db, core::frmMain& main) -> QWidget* {
             // Names that sound alike and one read as a surname; added last, so that no earlier
             // picture changes.
             db.Exec(QStringLiteral(
                 "insert into student_Form values "
                 "('2006010103', '张小明', '男', '1988-05-06', '20060101', '13800000003', "
                 "'2006-09-01', '', ''), "
                 "('2006010202', '章晓梅', '女', '1988-08-21', '20060102', '13800000004', "
                 "'2006-09-01', '', ''), "
                 "('2006020108', '张晓东', '男', '1987-10-11', '20060201', '', '2006-09-01', '', "
                 "''), "
                 "('2006020109', '曾志伟', '男', '1988-02-14', '20060201', '', '2006-09-01', '', "
                 "'')"));
             // Open hands back the form itself, not the subwindow around it, which is why the loop
             // below searches for the frame.
             auto* window = screens::frmfind::Open(main.Workspace());
             window->WaitForKeys();
             // These are the first two pinyin initials of 张小明 (zxm), 章晓梅 (zxm) and 张晓东 (zxd),
             // while 曾志伟 gives zzw.
             window->txtFind->setText(QStringLiteral("zx"));
             fixture::Settle();
             for (QMdiSubWindow* child : main.Workspace()->subWindowList())
                 if (child->widget() == window) return child;
             return window;
         }},
    };
}

}  // namespace screenshots
